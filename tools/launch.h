// Starting one of the built programs as a process, in a folder of its own
// (made if need be), its standard output and error going to out.txt there:
// for the tool that runs robot matches and for the end-to-end tests.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// The child's pid (-1 when no process could be made).  A child that cannot
// enter the folder, open out.txt or run exe ends with status 127.  inchild,
// when given, runs in the child before anything else and may refuse (false:
// status 127).  exe without a slash is looked for on the PATH.
inline pid_t launch(const std::string &exe, const std::filesystem::path &dir, const std::vector<std::string> &args,
                    bool (*inchild)(const void *) = nullptr, const void *with = nullptr)
{
    std::filesystem::create_directories(dir);
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    if (inchild && !inchild(with))
        _exit(127);
    if (chdir(dir.c_str()) != 0)
        _exit(127);
    std::FILE *out = std::fopen("out.txt", "w");
    if (!out)
        _exit(127);
    dup2(fileno(out), 1);
    dup2(fileno(out), 2);
    std::vector<char *> argv{const_cast<char *>(exe.c_str())};
    for (const auto &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    execvp(exe.c_str(), argv.data());
    _exit(127);
}

// The exit status of a launched program once it has ended (128 + the
// signal's number when a signal ended it), -1 while it runs on.
inline int exited(pid_t pid)
{
    int status;
    if (waitpid(pid, &status, WNOHANG) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
