// A fresh empty working directory for the length of a test: the programs
// read and write their files in the current directory.
#pragma once

#include <filesystem>
#include <string>
#include <unistd.h>

class tempdir {
public:
    tempdir()
    {
        char templ[] = "/tmp/vextara-test-XXXXXX";
        path_ = mkdtemp(templ);
        old_ = std::filesystem::current_path();
        std::filesystem::current_path(path_);
    }
    ~tempdir()
    {
        std::filesystem::current_path(old_);
        std::filesystem::remove_all(path_);
    }
    tempdir(const tempdir &) = delete;
    tempdir &operator=(const tempdir &) = delete;
    const std::filesystem::path &path() const { return path_; }

private:
    std::filesystem::path path_, old_;
};

inline std::string readfile(const std::filesystem::path &p)
{
    std::string s;
    if (FILE *f = fopen(p.c_str(), "rb")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, f)) > 0)
            s.append(buf, n);
        fclose(f);
    }
    return s;
}

inline void writefile(const std::filesystem::path &p, const std::string &s)
{
    FILE *f = fopen(p.c_str(), "wb");
    fwrite(s.data(), 1, s.size(), f);
    fclose(f);
}
