// vxline on a recording made by hand: what the receiver would count, and
// the modem's results once the call is over.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/recorder/recording.h"
#include "support/tempdir.h"

namespace {

std::string packet(std::vector<uint8_t> message, uint8_t sequence, bool damaged = false)
{
    uint8_t sum = sequence;
    for (const uint8_t b : message)
        sum = uint8_t(sum + b);
    message.push_back(sequence);
    message.push_back(uint8_t(damaged ? sum + 1 : sum));
    return std::string(message.begin(), message.end());
}

TEST(vxline, DamagedFramingsAreCountedAsDamagedAndTheModemsResultsAsResults)
{
    tempdir dir;
    // CONNECT; a damaged mail header; a vector message; a byte of noise
    // that looks like the start of a modem result, just before a beam
    // message (whose kind is a carriage return); another vector message;
    // the other side gone: NO CARRIER, then the modem's ERROR to what the
    // program still sends it.
    const std::vector<std::string> arrived = {
        "1\r", packet({8, 0x41, 5, 0}, 0, true), packet({1, 0x41, 1, 0, 2, 0, 3, 0}, 0), "3",
        packet({13, 0x41, 1, 0, 0, 0}, 1), packet({1, 0x41, 1, 0, 2, 0, 3, 0}, 2), "3", "\r", "4\r"};
    std::string payload;
    uint64_t place = 0;
    for (const std::string &bytes : arrived) {
        pc::recordevent e;
        e.kind = pc::recordkind::arrived;
        e.place = place + 2;
        e.bytes = bytes;
        pc::appendevent(payload, e, place);
        place = e.place;
    }
    std::ofstream("line.vxr", std::ios::binary)
        << pc::recordingstart({"hostplayer", {}, 0}) + pc::recordblock(payload);
    const std::string command = std::string(VX_VXLINE) + " --json line.vxr > line.json";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream in("line.json");
    const nlohmann::json report = nlohmann::json::parse(in);

    const auto &received = report["summary"][0]["received"];
    EXPECT_EQ(received["packets"], (nlohmann::json{{"BEAM", 1}, {"VECTOR", 2}})) << received;
    EXPECT_EQ(received["damaged"], 1);
    EXPECT_EQ(received["noise"], 1);
    std::vector<std::string> results;
    for (const auto &line : report["lines"])
        if (line["what"] == "modem result")
            results.push_back(line["marks"][0]);
    EXPECT_EQ(results, (std::vector<std::string>{"1 CONNECT", "3 NO CARRIER", "4 ERROR"}));
}

} // namespace
