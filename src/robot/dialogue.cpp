// The robot at the text screen: it reads the prompt at the cursor as a
// person reads it and answers what a person would type.
#include <cstring>

#include "input/keyboard.h"
#include "platform/textscreen.h"
#include "robot/crew.h"

namespace {

constexpr int SECOND = 18;
constexpr int32_t REDIALLING = 125 * SECOND;   // the modem's two minutes of dialling again, and a little

// The row of the cursor up to the cursor, without the blanks at its end.
void textbefore(int col, int row, char *out, int size)
{
    int n = 0;
    for (int c = 0; c < col && n < size - 1; ++c)
        out[n++] = peektext(c, row);
    while (n > 0 && out[n - 1] == ' ')
        --n;
    out[n] = '\0';
}

// A whole row without the blanks at its end.
void wholerow(int row, char *out, int size) { textbefore(80, row, out, size); }

bool endswith(const char *s, const char *tail)
{
    const size_t n = std::strlen(s), m = std::strlen(tail);
    return n >= m && std::strcmp(s + n - m, tail) == 0;
}

// Design figures: given ones, or the level's own taste with some chance.
// Level 3's ship spares its tank: torpedoes do twice a phaser's harm for
// their fuel, so a moderate phaser and small, fast torpedoes.
int designfigure(int which)
{
    if (robot.orders.ship[which])
        return robot.orders.ship[which];
    const int level = robot.orders.level <= 3 ? robot.orders.level : 2;   // a beginner's ship is an ordinary one
    switch (which) {
    case 0: return 1 + chance(8);
    case 1: return level == 1 ? 4 + chance(3) : level == 2 ? 5 + chance(3) : 6;
    case 2: return level == 1 ? 10 + chance(6) : level == 2 ? 6 + chance(5) : 8;
    default: return level == 1 ? 4 + chance(5) : level == 2 ? 10 + chance(8) : 12 + chance(3);
    }
}

} // namespace

void converse()
{
    int col, row;
    bioscursor(col, row);
    char line[81];
    textbefore(col, row, line, sizeof line);
    const int where = row * 80 + col + 1;

    // The exit question: a person's second ESC ends the program; with
    // none after a while the robot goes on with the game.
    if (row == 0 && endswith(line, "Press ESCAPE again to exit else you will continue.")) {
        if (robot.escprompt < 0)
            robot.escprompt = robot.clock;
        else if (robot.clock - robot.escprompt > 3 * SECOND) {
            typetext("r");
            endcommand();
            robot.escprompt = -1;
        }
        return;
    }
    robot.escprompt = -1;

    // One answer to a prompt; the same prompt at the same place is answered
    // again only when it is still waiting a while later.
    if (where == robot.answered && robot.clock - robot.answeredat < 2 * SECOND)
        return;

    bool answered = true;
    if (endswith(line, "Press <RETURN> to Start")) {
        typekey(KEYRETURN);
        endcommand();
    } else if (endswith(line, "team choice (1-8):")) {
        typenumberline("", designfigure(0));
    } else if (endswith(line, "speed of your ship (1-10):")) {
        typenumberline("", designfigure(1));
    } else if (endswith(line, "torp number for your ship (1-20):")) {
        typenumberline("", designfigure(2));
    } else if (endswith(line, "recharge time for your phasers (1-30):")) {
        typenumberline("", designfigure(3));
    } else if (endswith(line, "Do you want to use a joystick?")) {
        typetext("n");
        endcommand();
    } else if (endswith(line, "Which port?")) {
        typenumberline("", 1);
    } else if (endswith(line, "What Baud Rate?")) {
        typenumberline("", 9600);
    } else if (endswith(line, "Number to dial?")) {
        typetext(robot.orders.dial);
        typekey(KEYRETURN);
        endcommand();
        robot.dialling = 1;
        robot.unanswered = -1;
    } else if (endswith(line, "Hit any key to continue:")) {
        typetext("r");
        endcommand();
    } else {
        answered = false;
    }
    if (answered) {
        robot.answered = where;
        robot.answeredat = robot.clock;
        return;
    }

    // A call that will not be answered: give it up, as a person would, and
    // call again later from the game.  A busy or unanswered number is
    // dialled again by the modem for two minutes, so it is waited out: the
    // call goes through as soon as the host listens.
    if (robot.dialling && col == 0 && row > 0) {
        char above[81];
        wholerow(row - 1, above, sizeof above);
        const bool unreachable = std::strcmp(above, "Error?!") == 0;
        const bool unanswered = std::strcmp(above, "Busy.") == 0 || std::strcmp(above, "No answer.") == 0;
        if (unanswered && robot.unanswered < 0)
            robot.unanswered = robot.clock;
        if (unreachable || (unanswered && robot.clock - robot.unanswered > REDIALLING)) {
            typekey(KEYESC);
            endcommand();
            robot.dialling = 0;
            robot.answered = where;
            robot.answeredat = robot.clock;
        }
    }
}
