// Key scripts: parsing them, and typing their keys into the BIOS buffer as
// their ticks come and the buffer has room.
#include "platform/recorder/keyscript.h"

#include <cctype>
#include <charconv>
#include <cstdio>
#include <utility>

#include "platform/keyboard.h"
#include "platform/pc/clock.h"
#include "platform/pc/keyboard.h"

namespace pc {

namespace {

// The US keyboard: the scan code of the key that gives each printable
// character (with Shift for capitals and the upper symbols).
uint8_t scanofchar(char c)
{
    static constexpr std::string_view rows[] = {
        "1!", "2@", "3#", "4$", "5%", "6^", "7&", "8*", "9(", "0)", "-_", "=+",   // 0x02..0x0D
    };
    for (uint8_t i = 0; i < std::size(rows); ++i)
        if (rows[i].find(c) != std::string_view::npos)
            return uint8_t(0x02 + i);
    static constexpr std::pair<std::string_view, uint8_t> runs[] = {
        {"qwertyuiop[]", 0x10}, {"asdfghjkl;'`", 0x1E}, {"zxcvbnm,./", 0x2C},
        {"QWERTYUIOP{}", 0x10}, {"ASDFGHJKL:\"~", 0x1E}, {"ZXCVBNM<>?", 0x2C},
    };
    for (const auto &[keys, first] : runs)
        if (auto at = keys.find(c); at != std::string_view::npos)
            return uint8_t(first + at);
    if (c == '\\' || c == '|')
        return 0x2B;
    if (c == ' ')
        return 0x39;
    return 0;
}

bool charcode(char c, uint16_t &code)
{
    const uint8_t scan = scanofchar(c);
    if (scan == 0)
        return false;
    code = uint16_t(scan << 8 | uint8_t(c));
    return true;
}

bool number(std::string_view s, int base, uint32_t &value)
{
    if (s.empty())
        return false;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, base);
    return ec == std::errc() && end == s.data() + s.size();
}

// F1..F10 alone and with Shift, Ctrl and Alt: four runs of ten scan codes.
bool functionkey(std::string_view t, uint16_t &code)
{
    uint8_t first = 0x3B;
    if (t.starts_with("S-"))
        first = 0x54;
    else if (t.starts_with("C-"))
        first = 0x5E;
    else if (t.starts_with("A-"))
        first = 0x68;
    if (first != 0x3B)
        t.remove_prefix(2);
    uint32_t n;
    if (!t.starts_with('F') || !number(t.substr(1), 10, n) || n < 1 || n > 10 || t[1] == '0')
        return false;
    code = uint16_t((first + n - 1) << 8);
    return true;
}

// C-a..C-z give the control character on the letter's key; A-a..A-z give
// the letter's scan code alone.
bool modifiedletter(std::string_view t, uint16_t &code)
{
    if (t.size() != 3 || t[1] != '-' || t[2] < 'a' || t[2] > 'z')
        return false;
    const uint16_t scan = uint16_t(scanofchar(t[2]) << 8);
    if (t[0] == 'C')
        code = uint16_t(scan | (t[2] - 'a' + 1));
    else if (t[0] == 'A')
        code = scan;
    else
        return false;
    return true;
}

struct namedkey { std::string_view name; uint16_t code; };
constexpr namedkey named[] = {
    {"Enter", 0x1C0D}, {"Esc", 0x011B}, {"Space", 0x3920}, {"Tab", 0x0F09}, {"Backspace", 0x0E08},
    {"Del", 0x5300}, {"Ins", 0x5200}, {"Home", 0x4700}, {"End", 0x4F00}, {"PgUp", 0x4900},
    {"PgDn", 0x5100}, {"Up", 0x4800}, {"Down", 0x5000}, {"Left", 0x4B00}, {"Right", 0x4D00},
    {"KP*", 0x372A}, {"KP+", 0x4E2B}, {"KP-", 0x4A2D},
};

} // namespace

bool keycode(std::string_view token, uint16_t &code)
{
    if (token.size() == 1)
        return token[0] != ' ' && charcode(token[0], code);
    for (const auto &k : named)
        if (token == k.name) {
            code = k.code;
            return true;
        }
    if (token.starts_with("0x") || token.starts_with("0X")) {
        uint32_t v;
        if (token.size() > 6 || !number(token.substr(2), 16, v))
            return false;
        code = uint16_t(v);
        return true;
    }
    return functionkey(token, code) || modifiedletter(token, code);
}

namespace {

class scriptreader {
public:
    scriptreader(std::string_view text, std::vector<scriptkey> &keys, scripterror &error)
        : text_(text), keys_(keys), error_(error) {}

    bool run()
    {
        while (skipblanks()) {
            if (text_[at_] == '"' ? !quoted() : !token())
                return false;
        }
        return true;
    }

private:
    // Past white space and comments; false at the end of the text.
    bool skipblanks()
    {
        while (at_ < text_.size()) {
            const char c = text_[at_];
            if (c == '\n')
                ++line_;
            if (c == '#') {
                while (at_ < text_.size() && text_[at_] != '\n')
                    ++at_;
            } else if (std::isspace(static_cast<unsigned char>(c))) {
                ++at_;
            } else {
                return true;
            }
        }
        return false;
    }

    bool fail(std::string what)
    {
        error_.line = line_;
        error_.what = std::move(what);
        return false;
    }

    // A "string": each character typed in turn; \" and \\ stand for the
    // quote and the backslash.
    bool quoted()
    {
        ++at_;
        while (at_ < text_.size() && text_[at_] != '"' && text_[at_] != '\n') {
            char c = text_[at_++];
            if (c == '\\' && at_ < text_.size() && (text_[at_] == '"' || text_[at_] == '\\'))
                c = text_[at_++];
            uint16_t code;
            if (!charcode(c, code))
                return fail("character " + describe(c) + " in a string has no key");
            keys_.push_back({tick_, code});
        }
        if (at_ >= text_.size() || text_[at_] != '"')
            return fail("string not closed on its line");
        ++at_;
        if (at_ < text_.size() && !std::isspace(static_cast<unsigned char>(text_[at_])) && text_[at_] != '#')
            return fail("no space after a string");
        return true;
    }

    bool token()
    {
        const size_t start = at_;
        while (at_ < text_.size() && !std::isspace(static_cast<unsigned char>(text_[at_])) && text_[at_] != '#')
            ++at_;
        const std::string_view t = text_.substr(start, at_ - start);
        if (t.size() > 1 && t[0] == '@')
            return time(t.substr(1));
        uint16_t code;
        if (!keycode(t, code))
            return fail("unknown key '" + std::string(t) + "'");
        keys_.push_back({tick_, code});
        return true;
    }

    bool time(std::string_view digits)
    {
        uint32_t n;
        if (!number(digits, 10, n) || n > INT32_MAX)
            return fail("bad time '@" + std::string(digits) + "'");
        if (int32_t(n) < tick_)
            return fail("time @" + std::string(digits) + " is before @" + std::to_string(tick_));
        tick_ = int32_t(n);
        return true;
    }

    static std::string describe(char c)
    {
        char buf[8];
        snprintf(buf, sizeof buf, "0x%02X", static_cast<unsigned char>(c));
        return buf;
    }

    std::string_view text_;
    std::vector<scriptkey> &keys_;
    scripterror &error_;
    size_t at_ = 0;
    int line_ = 1;
    int32_t tick_ = 0;
};

std::vector<scriptkey> script;
size_t typed = 0;   // keys of the script already in the buffer

} // namespace

bool parsekeyscript(std::string_view text, std::vector<scriptkey> &keys, scripterror &error)
{
    keys.clear();
    error = {};
    return scriptreader(text, keys, error).run();
}

void usekeyscript(std::vector<scriptkey> keys)
{
    script = std::move(keys);
    typed = 0;
}

void feedscriptkeys()
{
    if (typed == script.size())
        return;   // every platform call comes here
    // The tick the machine has just serviced: a key of a tick comes once
    // the tick has, and the clock is read once a platform call.
    const int32_t now = ticksserviced();
    while (typed < script.size() && script[typed].tick <= now && storekey(script[typed].code))
        ++typed;
}

int32_t nextscriptkey()
{
    return typed < script.size() ? script[typed].tick : -1;
}

} // namespace pc

uint16_t keystrokeof(char c)
{
    uint16_t code;
    return pc::charcode(c, code) ? code : 0;
}
