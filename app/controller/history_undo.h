#pragma once

#include <cstddef>

#include "app/controller/undo_history.h"

namespace gw::controller {

class ResetController;

// Takes changes back from the history: the shown item's newest (Ctrl+Z),
// or any one the Undo History window picks. Taking back an older change of
// an item that changed again since puts back what the older one recorded
// over the newer one: the user is asked first, with both named.
class HistoryUndo {
  public:
    HistoryUndo(ResetController& controller, UndoHistory& history)
        : controller_(controller), history_(history) {}

    void undoLatest();
    // Entry `index` of the history (oldest first).
    void undoEntry(size_t index);

  private:
    void takeBack(const UndoHistory::Entry& entry, bool overNewer);
    ResetController& controller_;
    UndoHistory& history_;
};

}  // namespace gw::controller
