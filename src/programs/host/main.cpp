// hostplayer: the host side of a two-player game.
#include "loop/mainloop.h"
#include "platform/machine.h"
#include "robot/robot.h"
#include "world/statedump.h"

int main(int argc, char **argv)
{
    registerrobot();
    bootpc(argc, argv, "hostplayer");
    setstatedumper(statedump);
    loadordered();
    gameloop();
}
