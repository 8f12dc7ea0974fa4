// embed SYMBOL INPUT OUTPUT: writes a C++ file that defines the bytes of INPUT
// as `const unsigned char SYMBOL[]` and its length as `SYMBOL_size`.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: embed SYMBOL INPUT OUTPUT\n");
        return 2;
    }
    std::ifstream in(argv[2], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "embed: cannot read %s\n", argv[2]);
        return 1;
    }
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::FILE *out = std::fopen(argv[3], "w");
    if (!out) {
        std::fprintf(stderr, "embed: cannot write %s\n", argv[3]);
        return 1;
    }
    std::fprintf(out, "extern const unsigned char %s[];\nextern const unsigned long %s_size;\n", argv[1], argv[1]);
    std::fprintf(out, "const unsigned char %s[] = {", argv[1]);
    for (size_t i = 0; i < bytes.size(); ++i)
        std::fprintf(out, "%s%u,", i % 24 ? "" : "\n", bytes[i]);
    std::fprintf(out, "0};\nconst unsigned long %s_size = %zu;\n", argv[1], bytes.size());
    return std::fclose(out) == 0 ? 0 : 1;
}
