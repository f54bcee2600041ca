#pragma once
// The "table" style kind: the grid of a styled table panel, cell by cell. Unlike the other kinds
// it has no master, its integers are converted whenever present (an empty value raises), and a
// second definition of a style adds its cells to those already read.

#include "controls/styles/style_registry.h"
#include "foundation/resources/style_attr_parsers.h"

#include <QByteArray>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <vector>

namespace woc {

// One cell: where it sits, what it spans, the control it holds and that control's limits
// (0: no limit).
class TTableCellStyle {
public:
    int32_t MaxHeight = 0;
    int32_t MaxWidth = 0;
    int32_t MinHeight = 0;
    int32_t MinWidth = 0;

    int32_t Column = 0;
    int32_t Row = 0;
    int32_t ColumnSpan = 1;
    int32_t RowSpan = 1;
    QByteArray Control;
    // Filled by the table control.
    QPointer<QWidget> ControlRef;
    QByteArray Style;
    TStyleAlign Align = saCenter;
    TStyleVAlign VAlign = svaCenter;
};

class TTableStyle : public TStyleData {
public:
    int32_t BorderTop = 0, BorderRight = 0, BorderBottom = 0, BorderLeft = 0;
    int32_t SpacingX = 0, SpacingY = 0;
    // Grown while reading: rows and columns covered, the widest and highest span.
    int32_t RowCount = 0;
    int32_t ColumnCount = 0;
    int32_t MaxColumnSpan = 0;
    int32_t MaxRowSpan = 0;

    int CellCount() const { return int(m_cells.size()); }
    // Null when the index is not below the cell count.
    TTableCellStyle* Cell(int index) const;

protected:
    void DoReadStyle(const TXMLNode& element) override;

private:
    void ReadRow(const TXMLNode& row, int32_t rowIndex, TStyleAlign align, TStyleVAlign valign,
                 const QByteArray& tableName);

    std::vector<std::unique_ptr<TTableCellStyle>> m_cells;
};

} // namespace woc
