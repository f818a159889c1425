// Region arithmetic: the canonical band form, combinations, rounded shapes,
// region data and frames.
#include "platform/gui/Region.h"
#include "platform/gui/WinGdi.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Counts the pixels of a region inside a box by testing each one.
int Area(const CRegion& region)
{
    // Adds width times height over the rectangles the region reports, so the total is the pixel
    // count only when those rectangles do not overlap.
    int area = 0;
    for (const RECT& r : region.Rects())
        area += (r.right - r.left) * (r.bottom - r.top);
    return area;
}

}

TEST(Region, CombinationsCoverTheExpectedPixels)
{
    // The squares share the 5x5 block from (5,5) to (10,10). That gives 25 pixels for And, 100 +
    // 100 - 25 = 175 for Or, 175 - 25 = 150 for Xor and 100 - 25 = 75 for Diff, which is a minus
    // b.
    const RECT a { 0, 0, 10, 10 };
    const RECT b { 5, 5, 15, 15 };
    struct Case {
        CRegion::Operation operation;
        int area;
        std::vector<POINT> inside;
        std::vector<POINT> outside;
    };
    // Right and bottom edges are exclusive, so (10,10) is outside both squares. (12,2) is right of
    // a and above b, so it lies outside even the union.
    const Case cases[] = {
        { CRegion::Operation::And, 25, { { 5, 5 }, { 9, 9 } }, { { 4, 4 }, { 10, 10 } } },
        { CRegion::Operation::Or, 175, { { 0, 0 }, { 14, 14 }, { 9, 12 } }, { { 12, 2 }, { 2, 12 } } },
        { CRegion::Operation::Xor, 150, { { 0, 0 }, { 14, 14 } }, { { 5, 5 }, { 9, 9 } } },
        { CRegion::Operation::Diff, 75, { { 0, 0 }, { 4, 9 } }, { { 5, 5 }, { 14, 14 } } },
    };
    for (const Case& c : cases) {
        // Each case starts from fresh copies of a and b. The operation's number goes into every
        // failure message so the failing case can be told apart.
        CRegion result = CRegion(a).Combined(CRegion(b), c.operation);
        EXPECT_EQ(Area(result), c.area) << static_cast<int>(c.operation);
        for (POINT p : c.inside)
            EXPECT_TRUE(result.Contains(p.x, p.y)) << static_cast<int>(c.operation) << " " << p.x << "," << p.y;
        for (POINT p : c.outside)
            EXPECT_FALSE(result.Contains(p.x, p.y)) << static_cast<int>(c.operation) << " " << p.x << "," << p.y;
    }
}

TEST(Region, EqualAreasHaveEqualCanonicalForms)
{
    // The same L shape built from different pieces.
    CRegion first = CRegion::FromRects(std::vector<RECT> { { 0, 0, 10, 5 }, { 0, 5, 5, 10 } });
    // Both lists cover the same 75 pixels. The third rectangle lies inside the first and adds
    // nothing, so equality holds only if both reduce to the same rectangles.
    CRegion second = CRegion::FromRects(std::vector<RECT> { { 0, 0, 5, 10 }, { 5, 0, 10, 5 }, { 2, 2, 4, 4 } });
    EXPECT_EQ(first, second);
    // Touching rectangles merge into one.
    EXPECT_EQ(CRegion::FromRects(std::vector<RECT> { { 0, 0, 5, 5 }, { 5, 0, 10, 5 } }).Rects().size(), 1u);
    // Stacked with equal left and right edges, these form the single rectangle {0,0,5,9} and so a
    // simple region. An empty region is the null kind, and the L shape needs two bands, so it is
    // complex.
    EXPECT_EQ(CRegion::FromRects(std::vector<RECT> { { 0, 0, 5, 5 }, { 0, 5, 5, 9 } }).Complexity(), SIMPLEREGION);
    EXPECT_EQ(CRegion().Complexity(), NULLREGION);
    EXPECT_EQ(first.Complexity(), COMPLEXREGION);
}

TEST(Region, RoundRectCutsCornersSymmetrically)
{
    // A 40x20 rectangle whose corners are rounded by a 10x10 ellipse, so the four corner pixels
    // (0,0), (39,0), (0,19) and (39,19) fall outside.
    CRegion shape = CRegion::RoundRect(RECT { 0, 0, 40, 20 }, 10, 10);
    // Corners are cut, edge middles and the interior are in.
    for (POINT corner : { POINT { 0, 0 }, POINT { 39, 0 }, POINT { 0, 19 }, POINT { 39, 19 } })
        EXPECT_FALSE(shape.Contains(corner.x, corner.y)) << corner.x << "," << corner.y;
    for (POINT in : { POINT { 20, 0 }, POINT { 0, 10 }, POINT { 39, 10 }, POINT { 20, 19 }, POINT { 20, 10 } })
        EXPECT_TRUE(shape.Contains(in.x, in.y)) << in.x << "," << in.y;
    // Mirror symmetry: every row is as wide at the top as at the bottom.
    for (int y = 0; y < 10; ++y) {
        // Only the top ten rows are walked. Each pixel is compared with its mirror in row 19 - y
        // and in column 39 - x, which checks both axes.
        for (int x = 0; x < 40; ++x) {
            EXPECT_EQ(shape.Contains(x, y), shape.Contains(x, 19 - y)) << x << "," << y;
            EXPECT_EQ(shape.Contains(x, y), shape.Contains(39 - x, y)) << x << "," << y;
        }
    }
    // A zero-sized ellipse is the plain rectangle.
    EXPECT_EQ(CRegion::RoundRect(RECT { 0, 0, 40, 20 }, 0, 0), CRegion(RECT { 0, 0, 40, 20 }));
}

TEST(Region, ErosionLeavesTheInnerPart)
{
    CRegion box(RECT { 0, 0, 10, 8 });
    // Two pixels come off the left and right sides and one off the top and bottom, so the 10x8 box
    // shrinks to {2,1,8,7}.
    EXPECT_EQ(box.Eroded(2, 1), CRegion(RECT { 2, 1, 8, 7 }));
    // A 3x3 box loses four pixels across, more than its width, so nothing is left.
    EXPECT_TRUE(CRegion(RECT { 0, 0, 3, 3 }).Eroded(2, 2).IsEmpty());
}

TEST(RegionObjects, ExtCreateRegionReadsRectangleData)
{
    // A header followed directly by its rectangles, laid out the way RGNDATA is, and zero-filled
    // first.
    struct {
        RGNDATAHEADER header;
        RECT rects[3];
    } data {};
    // nCount says three rectangles, and nRgnSize is the byte size of exactly those three.
    data.header = RGNDATAHEADER { sizeof(RGNDATAHEADER), RDH_RECTANGLES, 3, sizeof(data.rects), {} };
    data.rects[0] = RECT { 0, 0, 4, 4 };
    data.rects[1] = RECT { 2, 2, 6, 6 }; // overlaps the first
    data.rects[2] = RECT { 10, 0, 12, 2 };
    HRGN region = ExtCreateRegion(nullptr, sizeof(data), reinterpret_cast<const RGNDATA*>(&data));
    ASSERT_NE(region, nullptr);
    // (5,5) lies only in the second rectangle and (11,1) only in the third. (5,0) is right of the
    // first, above the second and left of the third.
    EXPECT_TRUE(PtInRegion(region, 5, 5));
    EXPECT_TRUE(PtInRegion(region, 11, 1));
    EXPECT_FALSE(PtInRegion(region, 5, 0));
    RECT box;
    // The union spans several bands, so it is complex, and its box is the bounds of all three
    // rectangles.
    EXPECT_EQ(GetRgnBox(region, &box), COMPLEXREGION);
    EXPECT_EQ(box, (RECT { 0, 0, 12, 6 }));

    // Round trip through GetRegionData.
    DWORD size = GetRegionData(region, 0, nullptr);
    std::vector<char> buffer(size);
    // The full-size call must report the same byte count, and feeding those bytes back must
    // rebuild an equal region.
    ASSERT_EQ(GetRegionData(region, size, reinterpret_cast<RGNDATA*>(buffer.data())), size);
    HRGN copy = ExtCreateRegion(nullptr, size, reinterpret_cast<const RGNDATA*>(buffer.data()));
    EXPECT_TRUE(EqualRgn(region, copy));
    DeleteObject(copy);

    // A count that claims more rectangles than the data holds is refused.
    data.header.nCount = 1000;
    EXPECT_EQ(ExtCreateRegion(nullptr, sizeof(data), reinterpret_cast<const RGNDATA*>(&data)), nullptr);
    DeleteObject(region);
}

TEST(RegionObjects, CombineRgnWritesIntoTheDestination)
{
    HRGN a = CreateRectRgn(0, 0, 10, 10);
    HRGN b = CreateRectRgn(5, 0, 15, 10);
    // The empty destination is overwritten by each CombineRgn call in turn, so each case reads
    // only its own result.
    HRGN result = CreateRectRgn(0, 0, 0, 0);
    struct Case {
        int mode;
        int kind;
        RECT box;
    };
    // a covers x 0-10 and b covers x 5-15 at the same height. And leaves {5,0,10,10}, and Or joins
    // them into one rectangle. Xor leaves two strips, 0-5 and 10-15, whose box still spans 0-15.
    // Diff keeps a's left half, and Copy takes a alone, ignoring b.
    const Case cases[] = {
        { RGN_AND, SIMPLEREGION, { 5, 0, 10, 10 } },
        { RGN_OR, SIMPLEREGION, { 0, 0, 15, 10 } },
        { RGN_XOR, COMPLEXREGION, { 0, 0, 15, 10 } },
        { RGN_DIFF, SIMPLEREGION, { 0, 0, 5, 10 } },
        { RGN_COPY, SIMPLEREGION, { 0, 0, 10, 10 } },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CombineRgn(result, a, b, c.mode), c.kind) << c.mode;
        RECT box;
        GetRgnBox(result, &box);
        EXPECT_EQ(box, c.box) << c.mode;
    }
    // A null second source with a mode that uses it gives ERROR instead of a region kind.
    EXPECT_EQ(CombineRgn(result, a, nullptr, RGN_AND), ERROR);
    DeleteObject(a);
    DeleteObject(b);
    DeleteObject(result);
}
