#pragma once
// The archive tab of a main window of its own, in a temporary working folder (archive.txt goes
// there), against the in-process simulator on COM3. The operator's messages are collected.
// Suites derive from it: they add a records store, a broker or resets of their own, and start
// the device (Start) when those are in place.
#include "tests/support/MainFormTest.h"
#include "tests/support/SimOpener.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

class TArchiveTabTest : public TMainFormTest {
  protected:
    void SetUp() override;
    // Closes the run's store, the port and the device, and goes back to the folder it came from.
    void TearDown() override;
    // A quiet device with `records` archive records over `pages` pages (with gaps: empty slots
    // between them), its port opened.
    void Start(int records, int pages, bool gaps = false);

    QTemporaryDir dir;
    QString before;
    QStringList messages;
    std::unique_ptr<TSimDevice> device;
    std::unique_ptr<TSimOpener> opener;
};
