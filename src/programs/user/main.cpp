// userplayer: the user side of a two-player game.
#include "loop/mainloop.h"
#include "platform/machine.h"
#include "robot/robot.h"
#include "world/statedump.h"

int main(int argc, char **argv)
{
    registerrobot();
    bootpc(argc, argv, "userplayer");
    setstatedumper(statedump);
    loadordered();
    gameloop();
}
