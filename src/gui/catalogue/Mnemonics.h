#pragma once

// Keyboard access to the menus: each caption gets a mnemonic (the letter after "&"), the first letter
// of the caption that no earlier item of the same menu uses, as Qt and the desktops do it. The
// captions otherwise stay as they are. Alt with the letter opens a menu, F10 (or Alt alone) the menu bar.

class QMenuBar;

namespace velmora {

void AddMnemonics(QMenuBar& bar);

} // namespace velmora
