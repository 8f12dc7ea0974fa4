// The map: projection, the visibility test, bodies, ships, torpedoes, beams.
#include "displaytest.h"

namespace {

using tacticaltest = displaytest;

TEST_F(tacticaltest, ProjectionAcrossTheViews)
{
    struct projcase { int32_t perspect; int16_t shipx, dx; int32_t hx; };
    const projcase cases[] = {
        // Star map: the whole torus fits, the differences wrapped.
        {40000, 30000, 32767, 582},
        {40000, -30000, -32768, 57},
        // Tactical view with xsf as the float 0.0799999982.
        {4000, 0, 4000, 639},
        {4000, 0, 4001, 640},
        {4000, 0, -4000, 0},
        {10000, 100, 0, 320},
    };
    for (const projcase &c : cases) {
        setperspect(c.perspect);
        me().x = c.shipx;
        me().y = -5;
        const screenpoint p = project(int16_t(c.shipx + c.dx), -5);
        EXPECT_EQ(p.hx, c.hx) << c.perspect << " " << c.dx;
        EXPECT_EQ(p.hy, 175);
    }
}

TEST_F(tacticaltest, ViewScalesSetPixelsPerDu)
{
    setperspect(10000);
    EXPECT_EQ(perspect, 10000);
    EXPECT_FLOAT_EQ(xsf, 0.032f);
    EXPECT_FLOAT_EQ(ysf, 0.0175f);
    setperspect(40000);
    EXPECT_FLOAT_EQ(xsf, 0.008f);
    EXPECT_FLOAT_EQ(ysf, 0.004375f);
}

TEST_F(tacticaltest, VisibilityLeavesTheEdgesAndTheTextLines)
{
    struct point { int32_t hx, hy; bool on; };
    const point cases[] = {
        {0, 100, false}, {1, 100, true}, {639, 100, true}, {640, 100, false},
        {100, 0, false}, {100, 1, true}, {100, 348, true}, {100, 349, false}, {-5, -5, false},
    };
    for (const point &c : cases)
        EXPECT_EQ(onmap(c.hx, c.hy), c.on) << c.hx << "," << c.hy;
}

// System 0's star and its first planet, whose icons are those of a class-4
// star and a class-1 planet in the built-in images.
BODY &star() { return systm[0].star.mass; }
BODY &planet() { return systm[0].planet[0].mass; }

TEST_F(tacticaltest, BodiesOnTheEdgesOfTheMap)
{
    nameson = 0;
    star().cls = 4;
    struct edgecase { int16_t dx, dy; int16_t sx, sy; bool drawn; };
    const edgecase cases[] = {
        {-4000, 0, 0, 175, false},     // projects to the left edge
        {0, 3960, 320, 348, true},     // the last row of the map
        {0, 3980, 320, 349, false},    // the first row of the text lines
        {4000, 0, 639, 175, true},
    };
    for (const edgecase &c : cases) {
        cleardevice();
        star().x = c.dx;
        star().y = c.dy;
        displaysystems();
        EXPECT_EQ(star().sx, c.sx);
        EXPECT_EQ(star().sy, c.sy);
        EXPECT_EQ(!blank(drawnpixels()), c.drawn) << c.dx << "," << c.dy;
    }
}

TEST_F(tacticaltest, EmptySlotsAreNeitherDrawnNorPlaced)
{
    planet().x = 100;
    planet().sx = planet().sy = -7;
    displaysystems();
    EXPECT_TRUE(blank(drawnpixels()));
    EXPECT_EQ(planet().sx, -7);
}

// The lit pixels in the strip beside and below a body's icon, where its name goes.
box namearea(const BODY &b, const ICON &icon)
{
    const int x = b.sx + icon.xoffset, y = b.sy + icon.yoffset;
    return litbox(drawnpixels(), {x + 1, y, x + 100, y + 20});
}

TEST_F(tacticaltest, NamesFollowNamesonAndTheScale)
{
    star().cls = 4;
    planet().cls = 1;
    std::strcpy(star().name, "Eridani");
    std::strcpy(planet().name, "Vulcan");
    struct namecase { int32_t perspect; int16_t nameson; bool starnamed, planetnamed; };
    const namecase cases[] = {
        {4000, 1, true, true}, {10000, 1, true, true}, {40000, 1, true, false},
        {4000, 0, false, false}, {40000, 0, false, false},
    };
    for (const namecase &c : cases) {
        setperspect(c.perspect);
        nameson = c.nameson;
        // Far enough apart at every scale that the names cannot meet.
        star().x = int16_t(-c.perspect / 2);
        star().y = int16_t(-c.perspect / 2);
        planet().x = int16_t(c.perspect / 4);
        planet().y = int16_t(c.perspect / 4);
        cleardevice();
        displaysystems();
        const int scale = c.perspect == 4000 ? 0 : c.perspect == 10000 ? 1 : 2;
        const box s = namearea(star(), star().image[scale]);
        const box p = namearea(planet(), planet().image[scale]);
        EXPECT_EQ(!s.empty(), c.starnamed) << c.perspect << " " << c.nameson;
        EXPECT_EQ(!p.empty(), c.planetnamed) << c.perspect << " " << c.nameson;
        if (!s.empty()) {
            EXPECT_GE(s.top, star().sy + star().image[scale].yoffset);
        }
    }
}

TEST_F(tacticaltest, ShipDirectionFromHeading)
{
    struct headingcase { int16_t heading, id; int team, direction; };
    const headingcase cases[] = {
        {0, 0x00, 0, 0}, {11, 0x10, 1, 0}, {12, 0x21, 2, 1}, {33, 0x32, 3, 1}, {34, 0x43, 4, 2},
        {90, 0x54, 5, 4}, {326, 0x65, 6, 14}, {327, 0x7F, 7, 15}, {349, 0x00, 0, 15}, {355, 0x10, 1, 15},
        {359, 0x20, 2, 15},
        // From the link any 16-bit heading and id may come: kept on the tables.
        {400, 0x00, 0, 15}, {-40, 0x00, 0, 0}, {0, 0x95, 1, 0}, {0, -16, 7, 0},
    };
    for (int32_t view : {4000, 10000, 40000}) {
        setperspect(view);
        const int scale = view == 4000 ? 0 : view == 10000 ? 1 : 2;
        for (const headingcase &c : cases) {
            cleardevice();
            putship(200, 100, c.heading, c.id);
            EXPECT_FALSE(blank(drawnpixels()));
            // The expected icon drawn again by exclusive-or leaves the page black.
            puticon(200, 100, shipicon[c.team][scale][c.direction]);
            EXPECT_TRUE(blank(drawnpixels())) << "heading " << c.heading << " id " << c.id << " view " << view;
        }
    }
}

TEST_F(tacticaltest, LocalShipAtHeading355UsesDirection15)
{
    me().x = 1234;
    me().y = -4321;
    me().head = 355;
    me().id = 0x31;
    displayship(me());
    EXPECT_EQ(me().sx, 320);
    EXPECT_EQ(me().sy, 175);
    EXPECT_EQ(me().shd, 355);
    puticon(320, 175, shipicon[3][0][15]);
    EXPECT_TRUE(blank(drawnpixels()));
}

TEST_F(tacticaltest, CloakedShips)
{
    // The local ship is always drawn, with the cloak outline over it.
    me().cloaked = 1;
    me().id = 0x20;
    displayship(me());
    puticon(320, 175, shipicon[2][0][0]);
    puticon(320, 175, cloak);
    EXPECT_TRUE(blank(drawnpixels()));

    // Another cloaked ship is not drawn but still placed for the sensors.
    VESSEL &other = player[1].ship;
    other = VESSEL{};
    other.x = 1000;
    other.y = 500;
    other.head = 45;
    other.cloaked = 1;
    cleardevice();
    displayship(other);
    EXPECT_TRUE(blank(drawnpixels()));
    EXPECT_EQ(other.sx, 399);
    EXPECT_EQ(other.sy, 196);
    EXPECT_EQ(other.shd, 45);

    other.cloaked = 0;
    displayship(other);
    puticon(399, 196, shipicon[0][0][2]);
    EXPECT_TRUE(blank(drawnpixels()));
}

TEST_F(tacticaltest, ShipOffTheMapIsPlacedNotDrawn)
{
    VESSEL &other = player[1].ship;
    other = VESSEL{};
    other.x = 5000;
    displayship(other);
    EXPECT_TRUE(blank(drawnpixels()));
    EXPECT_EQ(other.sx, 719);
}

TEST_F(tacticaltest, TorpedoesPlacedEvenOffTheMap)
{
    TORP t{};
    t.x = -100;
    t.y = 200;
    displaytorp(t);
    EXPECT_EQ(t.sx, 312);
    EXPECT_EQ(t.sy, 183);
    puticon(312, 183, torpicon);
    EXPECT_TRUE(blank(drawnpixels()));

    PTORP pt{};
    pt.x = 30000;   // 375 screens to the right: sx keeps the low 16 bits
    pt.y = 0;
    displaytorp(pt);
    EXPECT_TRUE(blank(drawnpixels()));
    EXPECT_EQ(pt.sx, 2719);
    EXPECT_EQ(pt.sy, 175);
}

// Pixels of each colour on the page.
std::vector<int> colours(const std::vector<uint8_t> &pixels)
{
    std::vector<int> n(16);
    for (uint8_t c : pixels)
        ++n[c];
    return n;
}

TEST_F(tacticaltest, PhaserBeamIsGreenFromItsStartPoint)
{
    displayphaser(&player[0], 0);
    const std::vector<uint8_t> page = drawnpixels();
    const std::vector<int> n = colours(page);
    EXPECT_GT(n[2], 100);
    EXPECT_EQ(n[2] + n[0], int(page.size()));
    // Firing right: from 61 du out to 1523 du out along the centre row.
    const box b = litbox(page);
    EXPECT_EQ(b.left, 324);
    EXPECT_EQ(b.right, 441);
    EXPECT_EQ(b.top, 175);
    EXPECT_EQ(b.bottom, 175);

    // The colour is set back to white afterwards.
    cleardevice();
    line(10, 10, 20, 10);
    EXPECT_EQ(colours(drawnpixels())[15], 11);
}

TEST_F(tacticaltest, PhaserFromOffTheMapDrawsNothing)
{
    VESSEL &other = player[1].ship;
    other = VESSEL{};
    other.x = -4100;   // the beam would cross the whole screen
    displayphaser(&player[1], 0);
    EXPECT_TRUE(blank(drawnpixels()));

    other.x = -3900;   // start point 61 du further right, on the map
    displayphaser(&player[1], 0);
    EXPECT_FALSE(blank(drawnpixels()));
}

TEST_F(tacticaltest, PlanetPhaserStartsCloserIn)
{
    displayplanetphaser(0, 0, 90);   // straight up
    const box b = litbox(drawnpixels());
    EXPECT_EQ(b.left, 320);
    EXPECT_EQ(b.right, 320);
    EXPECT_EQ(b.bottom, 172);   // 50 du at 0.04375 px/du
    EXPECT_EQ(b.top, 120);      // 1250 du
}

TEST_F(tacticaltest, AnyAngleFromTheLinkIsReduced)
{
    displayplanetphaser(0, 0, -270);   // the same as 90
    const box b = litbox(drawnpixels());
    EXPECT_EQ(b.bottom, 172);
    EXPECT_EQ(b.top, 120);
}

} // namespace
