#pragma once
// A printed page drawn with a QPainter: on a printer's page, or on a page window of the preview.
// The font's metrics come from the printer in both cases, so the preview lays its rows out as
// the printer will.
#include <QFont>
#include <QRectF>
#include <QTransform>

#include "base/page_device.h"

class QPainter;
class QPaintDevice;
class QPrinter;

namespace zorbix {

// The printer's page: its resolution, printable area in device pixels and orientation.
PageGeometry PrinterGeometry(const QPrinter& printer);

class QtPageDevice : public PageDevice {
  public:
    // The page lies on target, in the painter's device coordinates; metrics measures the font.
    QtPageDevice(QPainter& painter, const PageGeometry& page, const QRectF& target, const QPaintDevice* metrics);

    PageGeometry Geometry() const override { return Page_; }
    std::uint32_t SelectFont(const LogFont& font) override;
    void SetLogicalPage(double width, double height) override;
    void DrawText(std::int32_t x, std::int32_t y, std::string_view text) override;
    // Puts the font and the mapping on the painter again (a new page of a printer may drop them).
    void Apply();

  private:
    QPainter& Painter_;
    PageGeometry Page_;
    QRectF Target_;
    const QPaintDevice* Metrics_;
    QFont Font_;
    int Ascent_ = 0;
    QTransform Mapping_;
};

} // namespace zorbix
