// What only the user side does at start-up and in the schedule: its planets
// move when the host's minute alarm arrives, and its ship gets its id in the
// map only when the host registers it.
#include "programs/role.h"

const char *const roletitle = "\n\r                            USER Player System";
const char *const rolename = "user";

void registerlocalship() {}

void roleminutetasks(int32_t) {}
