// hostplayer: the host side of a two-player game.
#include "loop/mainloop.h"
#include "platform/machine.h"
#include "robot/robot.h"
#include "world/statedump.h"

int main(int argc, char **argv)
{
    bootpc(argc, argv, "hostplayer");
    setstatedumper(statedump);
    if (const robotorders *orders = robotordered())
        loadrobot(*orders);
    gameloop();
}
