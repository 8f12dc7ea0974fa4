// The "!" command language.
#pragma once

#include <cstdint>

struct cmd_list {
    uint16_t cmd_num;
    char cmd[20];
};
extern const cmd_list cmdlist[15];

// A word matching no row gives 15, which execcmd ignores.
uint16_t getcmdnum(const char *cmdline);
void execcmd(const char *cmdline, uint16_t cmdnum);
// Returns -1 for a malformed expression, but 0 when the text starts with neither a usable name nor
// a number.
int16_t parseexpr(const char *cmdline);
const char *name(const char *cmdline, int16_t &val);
const char *operator_(const char *cmdline, char &op);   // "operator" is a keyword
