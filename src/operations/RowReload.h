#pragma once

// Every command that changes a map file reads its row again, so the row shows what is now on disk.
//
// A row at rest holds the map's facts (its texts and item data), not its lines: a list of a million maps
// would otherwise hold every file a second time. A command that needs the lines reads them again while it
// works on the row (TRowLines), and only from the file the row was read from.

#include "operations/MapList.h"

namespace velmora {

/// Reads the row's map file again into its texts and item data (LoadMapItem) and sets the check mark to the
/// map's correctness, whatever the user had marked. A failure is LoadMapItem's error: the row then keeps
/// what was set before the fault, is unmarked, and LoadError holds the reason. The lines read are dropped.
platform::Result<void> ReloadRow(TMapRow& row);

/// ReloadRow keeping the lines in the row, for a row about to be used at once and let go.
platform::Result<void> ReloadRowWithLines(TMapRow& row);

/// Lets go of the row's lines.
void DropRowLines(TMapRow& row);

/// Whether the row's map file was never read: it has no stamp and no lines.
bool RowNeverRead(const TMapRow& row);

/// The row's lines for as long as a command works on it. A row that holds its lines keeps them; otherwise
/// they are read from its map file, which must still be the file the row was read from (its stamp), and
/// dropped again at the end of the scope. A file changed since fails with platform::FileChangedError, as
/// its save would.
class TRowLines {
public:
    explicit TRowLines(TMapRow& row);
    ~TRowLines();
    TRowLines(const TRowLines&) = delete;
    TRowLines& operator=(const TRowLines&) = delete;

    explicit operator bool() const { return read_.ok(); }
    const platform::Error& error() const { return read_.error(); }
    const platform::Result<void>& Read() const { return read_; }

private:
    TMapRow& row_;
    bool drop_ = false;
    platform::Result<void> read_;
};

} // namespace velmora
