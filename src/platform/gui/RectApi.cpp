// Rectangle arithmetic (right and bottom edges exclusive, as on Windows).
#include "platform/gui/Region.h"
#include "platform/gui/WinUser.h"

BOOL SetRect(RECT* rect, int left, int top, int right, int bottom)
{
    // A null pointer returns FALSE and writes nothing; the four values are stored as given, so a
    // reversed rectangle such as (10, 0, 0, 10) is kept and then counts as empty.
    if (!rect)
        return FALSE;
    *rect = RECT { left, top, right, bottom };
    return TRUE;
}

// An all-zero rectangle is empty because its right edge does not lie past its left.
BOOL SetRectEmpty(RECT* rect) { return SetRect(rect, 0, 0, 0, 0); }

BOOL CopyRect(RECT* destination, const RECT* source)
{
    if (!destination || !source)
        return FALSE;
    *destination = *source;
    return TRUE;
}

// Positive amounts grow each side and negative ones shrink it, e.g. {0,0,10,10} with dx = 2
// becomes {-2,-2,12,12}; shrinking past the centre leaves right < left, which IsRectEmpty reports
// as empty.
BOOL InflateRect(RECT* rect, int dx, int dy)
{
    if (!rect)
        return FALSE;
    *rect = RECT { rect->left - dx, rect->top - dy, rect->right + dx, rect->bottom + dy };
    return TRUE;
}

BOOL OffsetRect(RECT* rect, int dx, int dy)
{
    if (!rect)
        return FALSE;
    *rect = OffsetRectValue(*rect, dx, dy);
    return TRUE;
}

BOOL IntersectRect(RECT* destination, const RECT* a, const RECT* b)
{
    if (!destination || !a || !b)
        return FALSE;
    *destination = IntersectRects(*a, *b);
    // Disjoint inputs such as {0,0,5,5} and {5,0,9,5} leave an all-zero destination and FALSE.
    return IsRectEmptyValue(*destination) ? FALSE : TRUE;
}

BOOL UnionRect(RECT* destination, const RECT* a, const RECT* b)
{
    if (!destination || !a || !b)
        return FALSE;
    *destination = UnionRects(*a, *b);
    // Empty operands are ignored, so the result is the bounding box of the non-empty ones, and
    // FALSE only when both are empty.
    return IsRectEmptyValue(*destination) ? FALSE : TRUE;
}

BOOL EqualRect(const RECT* a, const RECT* b) { return a && b && *a == *b ? TRUE : FALSE; }

// A null pointer counts as empty.
BOOL IsRectEmpty(const RECT* rect) { return !rect || IsRectEmptyValue(*rect) ? TRUE : FALSE; }

BOOL PtInRect(const RECT* rect, POINT point)
{
    // With exclusive edges {0,0,10,10} holds (9,9) but not (10,5).
    return rect && point.x >= rect->left && point.x < rect->right && point.y >= rect->top && point.y < rect->bottom
        ? TRUE
        : FALSE;
}
