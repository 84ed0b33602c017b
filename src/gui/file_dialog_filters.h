#pragma once
// The open dialog's file types in the form of Qt's name filters: each shows its own text and
// matches its patterns, "*.*" every file.
#include <QStringList>
#include <vector>

#include "base/host.h"

namespace zorbix {

QStringList DialogNameFilters(const std::vector<FileFilter>& filters);

} // namespace zorbix
