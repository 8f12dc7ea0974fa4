// What only the user side does at start-up and in the schedule: its planets
// move when the host's minute alarm arrives, and its ship gets its id in the
// map only when the host registers it.
#include "programs/role.h"

#include "simulation/planetorbits.h"

const char *const roletitle = "\n\r                            USER Player System";
const char *const rolename = "user";
const char *const universeadvice =
    "delete universe.dat for the built-in galaxy: the host's takes its place when you connect";

void registerlocalship() {}

void roleminutetasks(int32_t) {}

void execalarmmsg() { updatesystems(); }
