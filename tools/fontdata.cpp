// fontdata OUTPUT STROKEFONT.jhf CONSOLEFONT.psf[.gz]...: writes the C++
// source of the machine's two fonts (declared in src/platform/pc/fonts.h).
//
// The stroked font is a Hershey font in its .jhf text form: per glyph a
// five-column number, a three-column count of coordinate pairs, then the
// pairs as characters offset from 'R' (the first pair the glyph's left and
// right extent, " R" a pen lift).  Glyphs run from character 32 on.
//
// Console fonts are PSF version 1 files of 8 x 14 glyphs with a Unicode
// table; gzipped or not.  Where several are given, a character takes its
// glyph from the first font that has it, so later fonts fill the gaps of the
// earlier ones.
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int HEIGHT = 14;
constexpr int FIRST = 32, LAST = 126;
constexpr int PENUP = -128;

struct failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// --- the stroked font -----------------------------------------------------------

struct glyph {
    int left, right;
    std::vector<std::pair<int, int>> points;   // PENUP, PENUP for a lift
};

std::vector<glyph> readhershey(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw failure(path + ": cannot be read");
    // A glyph's pairs may be wrapped over several lines: line ends carry nothing.
    std::string text;
    for (char c : std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()))
        if (c != '\n' && c != '\r')
            text += c;
    std::vector<glyph> glyphs;
    size_t at = 0;
    while (at < text.size() && int(glyphs.size()) < LAST - FIRST + 1) {
        const std::string where = path + ": glyph " + std::to_string(glyphs.size() + FIRST);
        if (at + 8 > text.size())
            throw failure(where + ": the file ends inside its header");
        int pairs;
        try {
            pairs = std::stoi(text.substr(at + 5, 3));
        } catch (const std::exception &) {
            throw failure(where + ": no count of coordinate pairs");
        }
        at += 8;
        if (pairs < 1 || at + 2 * size_t(pairs) > text.size())
            throw failure(where + ": " + std::to_string(pairs) + " pairs do not fit in the file");
        glyph g{text[at] - 'R', text[at + 1] - 'R', {}};
        for (int i = 1; i < pairs; ++i) {
            const char x = text[at + 2 * i], y = text[at + 2 * i + 1];
            if (x == ' ' && y == 'R') {
                g.points.emplace_back(PENUP, PENUP);
                continue;
            }
            const int gx = x - 'R', gy = y - 'R';
            if (gx < -64 || gx > 63 || gy < -16 || gy > 16)
                throw failure(where + ": a point lies outside the font's grid");
            g.points.emplace_back(gx, gy);
        }
        glyphs.push_back(std::move(g));
        at += 2 * size_t(pairs);
    }
    if (int(glyphs.size()) != LAST - FIRST + 1)
        throw failure(path + ": holds " + std::to_string(glyphs.size()) + " glyphs, characters " +
                      std::to_string(FIRST) + "-" + std::to_string(LAST) + " need " +
                      std::to_string(LAST - FIRST + 1));
    return glyphs;
}

// --- the console fonts ----------------------------------------------------------------

std::vector<uint8_t> readmaybegzipped(const std::string &path)
{
    gzFile f = gzopen(path.c_str(), "rb");   // reads plain files as they are
    if (!f)
        throw failure(path + ": cannot be read");
    std::vector<uint8_t> bytes;
    uint8_t buf[16384];
    int n;
    while ((n = gzread(f, buf, sizeof buf)) > 0)
        bytes.insert(bytes.end(), buf, buf + n);
    const bool bad = n < 0;
    gzclose(f);
    if (bad)
        throw failure(path + ": cannot be unpacked");
    return bytes;
}

struct consolefont {
    std::vector<std::vector<uint8_t>> glyphs;   // HEIGHT bytes each
    std::map<char32_t, unsigned> unicode;       // character -> glyph
};

consolefont readpsf(const std::string &path)
{
    const std::vector<uint8_t> d = readmaybegzipped(path);
    if (d.size() < 4 || d[0] != 0x36 || d[1] != 0x04)
        throw failure(path + ": not a PSF version 1 font");
    const int mode = d[2], height = d[3];
    if (height != HEIGHT)
        throw failure(path + ": glyphs are " + std::to_string(height) + " lines high, not " + std::to_string(HEIGHT));
    if (!(mode & 0x02))
        throw failure(path + ": has no Unicode table");
    const size_t count = mode & 0x01 ? 512 : 256;
    if (d.size() < 4 + count * HEIGHT)
        throw failure(path + ": ends inside its glyphs");
    consolefont font;
    for (size_t g = 0; g < count; ++g)
        font.glyphs.emplace_back(d.begin() + 4 + g * HEIGHT, d.begin() + 4 + (g + 1) * HEIGHT);
    // Per glyph: its characters as 16-bit words, then sequences after 0xFFFE
    // (combinations, not wanted here), ended by 0xFFFF.
    size_t at = 4 + count * HEIGHT;
    for (unsigned g = 0; g < count; ++g) {
        bool sequence = false;
        for (;;) {
            if (at + 2 > d.size())
                throw failure(path + ": ends inside its Unicode table");
            const unsigned v = d[at] | d[at + 1] << 8;
            at += 2;
            if (v == 0xFFFF)
                break;
            if (v == 0xFFFE)
                sequence = true;
            else if (!sequence)
                font.unicode.emplace(char32_t(v), g);
        }
    }
    return font;
}

// --- output ---------------------------------------------------------------------------

void write(std::FILE *out, const std::vector<glyph> &stroke, const std::vector<consolefont> &consoles)
{
    std::vector<std::vector<uint8_t>> glyphs;
    std::map<char32_t, unsigned> unicode;
    for (const consolefont &font : consoles) {
        std::map<unsigned, unsigned> taken;   // this font's glyph -> output glyph
        for (const auto &[code, g] : font.unicode) {
            if (unicode.count(code))
                continue;
            auto [it, fresh] = taken.emplace(g, unsigned(glyphs.size()));
            if (fresh)
                glyphs.push_back(font.glyphs[g]);
            unicode.emplace(code, it->second);
        }
    }
    std::fprintf(out, "// Made by tools/fontdata from the packaged font files.\n#include \"platform/pc/fonts.h\"\n\n"
                      "namespace pc::fonts {\n\nconst uint8_t consoleglyphs[][CONSOLEHEIGHT] = {\n");
    for (const auto &g : glyphs) {
        std::fprintf(out, "    {");
        for (const uint8_t b : g)
            std::fprintf(out, "0x%02X,", b);
        std::fprintf(out, "},\n");
    }
    std::fprintf(out, "};\nconst unsigned consoleglyphcount = %zu;\n\nconst unicodeglyph consolemap[] = {\n",
                 glyphs.size());
    for (const auto &[code, g] : unicode)
        std::fprintf(out, "    {0x%04X, %u},\n", unsigned(code), g);
    std::fprintf(out, "};\nconst unsigned consolemapsize = %zu;\n\nconst strokeglyph strokeglyphs[] = {\n",
                 unicode.size());
    size_t first = 0;
    for (const glyph &g : stroke) {
        std::fprintf(out, "    {%d, %d, %zu, %zu},\n", g.left, g.right, first, g.points.size());
        first += g.points.size();
    }
    std::fprintf(out, "};\n\nconst int8_t strokepoints[][2] = {\n");
    for (const glyph &g : stroke) {
        std::fprintf(out, "   ");
        for (const auto &[x, y] : g.points)
            std::fprintf(out, " {%d, %d},", x, y);
        std::fprintf(out, "\n");
    }
    std::fprintf(out, "};\n\n} // namespace pc::fonts\n");
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: fontdata OUTPUT STROKEFONT.jhf CONSOLEFONT.psf[.gz]...\n");
        return 2;
    }
    try {
        const std::vector<glyph> stroke = readhershey(argv[2]);
        std::vector<consolefont> consoles;
        for (int i = 3; i < argc; ++i)
            consoles.push_back(readpsf(argv[i]));
        std::FILE *out = std::fopen(argv[1], "w");
        if (!out)
            throw failure(std::string(argv[1]) + ": cannot be written");
        write(out, stroke, consoles);
        const bool failed = std::ferror(out);
        if (std::fclose(out) != 0 || failed) {
            std::remove(argv[1]);
            throw failure(std::string(argv[1]) + ": cannot be written");
        }
    } catch (const failure &e) {
        std::fprintf(stderr, "fontdata: %s\n", e.what());
        return 1;
    }
    return 0;
}
