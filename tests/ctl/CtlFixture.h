#pragma once
// halvexctl as a process in a temporary folder that holds its port folder (and its records
// store), with the simulator linked there as COM3.
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "tests/support/ChildProgram.h"
#include "tests/support/SimProcess.h"

class TCtl : public TChildProgram {
  public:
    TCtl(const QString& dir, const QStringList& arguments)
        : TChildProgram(QStringLiteral(HALVEXCTL_PATH), dir, arguments, false) {}
};

inline QString ReadFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// A temporary folder holding the port folder, with the simulator linked there as COM3.
class CtlAgainstSim : public ::testing::Test {
  protected:
    void StartSim(const QStringList& extra = {}) {
        ASSERT_TRUE(Dir.isValid());
        ASSERT_TRUE(Sim.Start(QStringList{"--link", Dir.path() + "/data/halvex/ports/COM3",
                                          "--no-noise", "--pacing", "off"} +
                              extra))
            << Sim.Error().toStdString();
    }
    // Runs halvexctl to its end; the exit status.
    int Run(const QStringList& arguments) {
        TCtl p(Dir.path(), arguments);
        const int status = p.Finish(60000);
        Out = p.Stdout;
        Err = p.Stderr;
        return status;
    }

    QTemporaryDir Dir;
    TSimProcess Sim;
    QString Out, Err;
};
