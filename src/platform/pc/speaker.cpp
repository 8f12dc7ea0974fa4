// The PC speaker.  Every change of tone is logged with the machine time at
// which it happened, so the tones can be read back (tests), heard (the
// window's square wave) and written out as a WAV file at exit.
#include "platform/speaker.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

#include "platform/faces/face.h"
#include "platform/pc/clock.h"
#include "platform/pc/machine.h"
#include "platform/pc/speaker.h"

namespace {

std::vector<pc::tone> played;
unsigned sounding = 0;   // 0: silent
int64_t lastbegan = 0;   // the last entry's start in clock units, for an exact length

// The last entry lasts until now while nothing has replaced it.
void closelast()
{
    if (!played.empty())
        played.back().ms = double(pc::machinetime() - lastbegan) / double(pc::UNITSPERMS);
}

void change(unsigned hz)
{
    pc::service();
    if (hz == sounding)
        return;
    closelast();
    sounding = hz;
    lastbegan = pc::machinetime();
    played.push_back({hz, pc::tickssincestart(), pc::machinems(), 0.0});
    if (pc::face *f = pc::currentface())
        f->playtone(hz);
}

constexpr unsigned WAVRATE = 44100;
constexpr int16_t LOUDNESS = 8000;
// Silences between effects are kept up to this length, so that an hour's
// play with a few shots in it does not make a file of an hour's silence.
constexpr double LONGESTREST = 1000.0;

void putle(std::vector<uint8_t> &out, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

std::vector<int16_t> squarewaves()
{
    std::vector<int16_t> samples;
    double endms = 0;   // the file's own time line
    for (const pc::tone &t : played) {
        const double ms = t.hz == 0 && t.ms > LONGESTREST ? LONGESTREST : t.ms;
        const size_t from = samples.size();
        endms += ms;
        const size_t to = size_t(endms * WAVRATE / 1000.0 + 0.5);
        for (size_t i = from; i < to; ++i) {
            if (t.hz == 0) {
                samples.push_back(0);
                continue;
            }
            // Whole periods counted from the tone's start keep the phase.
            const uint64_t halfperiods = uint64_t(i - from) * t.hz * 2 / WAVRATE;
            samples.push_back(halfperiods % 2 == 0 ? LOUDNESS : int16_t(-LOUDNESS));
        }
    }
    return samples;
}

} // namespace

void sound(unsigned hz) { change(hz); }

void nosound() { change(0); }

namespace pc {

void resetspeaker()
{
    played.clear();
    sounding = 0;
    lastbegan = 0;
    if (face *f = currentface())
        f->playtone(0);
}

const std::vector<tone> &tonesplayed()
{
    closelast();
    return played;
}

void speakerfinish()
{
    const std::string &path = settings().speakerwav;
    if (path.empty())
        return;
    closelast();
    const std::vector<int16_t> samples = squarewaves();
    const uint32_t databytes = uint32_t(samples.size() * 2);
    std::vector<uint8_t> out;
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    putle(out, 36 + databytes, 4);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    putle(out, 16, 4);             // format chunk length
    putle(out, 1, 2);              // PCM
    putle(out, 1, 2);              // mono
    putle(out, WAVRATE, 4);
    putle(out, WAVRATE * 2, 4);    // bytes a second
    putle(out, 2, 2);              // bytes a sample
    putle(out, 16, 2);             // bits a sample
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    putle(out, databytes, 4);
    for (int16_t s : samples)
        putle(out, uint16_t(s), 2);
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char *>(out.data()), std::streamsize(out.size()));
    if (!f)
        std::fprintf(stderr, "%s: cannot write the speaker's sound: %s\n", path.c_str(), std::strerror(errno));
}

} // namespace pc
