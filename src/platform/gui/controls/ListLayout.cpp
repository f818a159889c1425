// The choice of layout for a view style.
#include "platform/gui/controls/ListLayout.h"

#include "platform/gui/CommCtrl.h"
#include "platform/gui/controls/IconGridLayout.h"
#include "platform/gui/controls/ListFlowLayout.h"
#include "platform/gui/controls/ReportLayout.h"

// Builds the layout for a view style; the layout keeps its own copy of the metrics, so later
// changes to the caller's metrics reach it only through a new Create.
std::unique_ptr<CListLayout> CListLayout::Create(DWORD viewStyle, const CListMetrics& metrics)
{
    switch (viewStyle & LVS_TYPEMASK) {
    case LVS_REPORT:
        return std::make_unique<CReportLayout>(metrics);
    case LVS_LIST:
        return std::make_unique<CListFlowLayout>(metrics);
    case LVS_SMALLICON:
        return std::make_unique<CIconGridLayout>(CIconGridLayout::Kind::SmallIcons, metrics);
    // Only the LVS_TYPEMASK bits choose, and any value other than report, list or small icon,
    // LVS_ICON included, gets the large-icon grid.
    default:
        return std::make_unique<CIconGridLayout>(CIconGridLayout::Kind::LargeIcons, metrics);
    }
}
