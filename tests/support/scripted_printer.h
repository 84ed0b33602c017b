#pragma once
// A printer for tests: reports the page it is told to, records every page drawn on it, and fails
// or is cancelled where a test says.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/page_device.h"

namespace zorbix::test {

struct DrawnText {
    std::int32_t X = 0, Y = 0;
    std::string Text;
    bool operator==(const DrawnText&) const = default;
};

struct ScriptedPrinter {
    // An 8 x 10 inch page at 600 dpi: 960 screen pixels high at 96 dpi.
    PageGeometry Page{600, 600, 4800, 6000, PageOrientation::Portrait};
    std::uint32_t RowHeight = 16;
    std::uint32_t Copies = 1; // the copies the device leaves to the program
    bool FailStart = false, FailFinish = false;
    int FailPage = -1;          // the page (counted from 0 in the job) that cannot begin
    int CancelAfter = -1;       // the user cancels once this many pages are done
    PrintJob::FileFailure File; // what a failed job says of the file it writes

    // What happened.
    std::string Title;
    std::vector<std::vector<DrawnText>> Pages; // each begun page's texts
    double LogicalWidth = 0, LogicalHeight = 0;
    bool Started = false, Finished = false, Aborted = false;
    std::vector<LogFont> Fonts;
    bool Protected = false; // the job was told the files it must not write over
};

// A device that draws into a ScriptedPrinter's record: a print job, or a preview page.
class ScriptedJob : public PrintJob {
  public:
    explicit ScriptedJob(ScriptedPrinter& p) : P_(p) {}

    PageGeometry Geometry() const override { return P_.Page; }
    std::uint32_t SelectFont(const LogFont& font) override {
        P_.Fonts.push_back(font);
        return P_.RowHeight;
    }
    void SetLogicalPage(double width, double height) override {
        P_.LogicalWidth = width;
        P_.LogicalHeight = height;
    }
    void DrawText(std::int32_t x, std::int32_t y, std::string_view text) override {
        if (P_.Pages.empty()) P_.Pages.emplace_back(); // a preview page: never begun
        P_.Pages.back().push_back({x, y, std::string(text)});
    }
    bool Start(std::string_view title) override {
        P_.Title = title;
        P_.Started = !P_.FailStart;
        return P_.Started;
    }
    bool BeginPage() override {
        if (static_cast<int>(P_.Pages.size()) == P_.FailPage) return false;
        P_.Pages.emplace_back();
        return true;
    }
    bool Progress(std::uint32_t done, std::uint32_t) override {
        return P_.CancelAfter < 0 || done < static_cast<std::uint32_t>(P_.CancelAfter);
    }
    bool Finish() override {
        P_.Finished = !P_.FailFinish;
        return P_.Finished;
    }
    void Abort() override { P_.Aborted = true; }
    std::uint32_t RepeatCopies() const override { return P_.Copies; }
    void Protect(const ProtectedFiles&) override { P_.Protected = true; }
    FileFailure FailedFile() const override { return P_.File; }

  private:
    ScriptedPrinter& P_;
};

} // namespace zorbix::test
