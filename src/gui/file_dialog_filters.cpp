#include "gui/file_dialog_filters.h"

namespace zorbix {

QStringList DialogNameFilters(const std::vector<FileFilter>& filters) {
    QStringList out;
    for (const FileFilter& f : filters) {
        QStringList patterns;
        // Qt's "*.*" needs a dot in the name; the filter means every file.
        for (const std::string& p : f.Patterns)
            patterns << (p == "*.*" ? QStringLiteral("*") : QString::fromStdString(p));
        // The details in the last parentheses are hidden; the text keeps its own.
        out << QString::fromStdString(f.Text) + " (" + patterns.join(' ') + ")";
    }
    return out;
}

} // namespace zorbix
