// Region shapes built from rectangle lists: a rounded rectangle, a polygon and
// the frame of a region, with the results of the desktop functions of those
// names (CreateRoundRectRgn, CreatePolygonRgn, FrameRgn).
#pragma once

#include "platform/gui/WinGdi.h"

// Polygon fill modes: a point is inside when an odd number of edges lie on one
// side of it (alternate) or when the edges wind around it (winding).
constexpr int kPolygonAlternate = 1;
constexpr int kPolygonWinding = 2;

HRGN RoundRectRegion(int left, int top, int right, int bottom, int ellipseWidth, int ellipseHeight);
// The pixels whose centres lie inside the polygon under the fill mode; null
// for fewer than three points or an unknown mode.
HRGN PolygonRegion(const POINT* points, int count, int fillMode);
// Paints a border of the given width and height along the inside of the region.
BOOL FrameRegion(HDC hdc, HRGN region, HBRUSH brush, int borderWidth, int borderHeight);
