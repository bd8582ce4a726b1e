#pragma once
// What the dialog target and its seeds share: the factory dialogs are read
// in (groups of sprites, materials and dialogs, with two sprites the seeds'
// arrays name), the game whose "Dynamic Instances" pool holds the live
// copies, and a dialog built with the seeds' widget tree.
#include "fuzz/support/FuzzSupport.h"
#include "tests/fixtures/TestFactory.h"

class gcUIDialog;
class gcUIWidgetGroup;

// The factory in pPool with its sprites; one that cannot be made is a
// finding.
TestFactory* FuzzUIDialogFactory(cMemPool* pPool);

// A shared dialog of the factory's pool: a root group of two cells, one
// holding a test widget, the other a nested group of three test widgets in
// one cell (a ring of three), neighbours between them, handlers of the
// dialog and of a widget, the three sprite arrays and a transition.
gcUIDialog* FuzzUIDialogSample(TestFactory* pFactory, cMemPool* pPool);

// Checks the dialog's widget tree: every slot of the control table holds a
// widget of this dialog under its own slot and found in a ring, and every
// group's rings are closed and hold only widgets owned by the group.
void FuzzCheckDialogTree(gcUIDialog const& dialog);

// Checks the dialog's pointer records: each widget they name (current,
// next, pressed) is in one of the rings of its tree.
void FuzzCheckPointerRecords(gcUIDialog& dialog);
