#pragma once
// Which records store a run keeps, and which share of the department's it pushes to: the options,
// the environment and prog.ini, in that order.
#include <QString>

struct TStoreChoice {
    // A constructor, so that a choice without a share is written {off, file}.
    TStoreChoice(bool off = false, QString file = {}, QString share = {})
        : Off(off), File(std::move(file)), Share(std::move(share)) {}
    bool Off;      // --no-store
    QString File;  // --store FILE or URL
    QString Share; // --share URL
};

// $XDG_DATA_HOME/halvex/records.sqlite (~/.local/share/halvex/ when unset).
QString DefaultStorePath();
// The file this run stores into: --store, else HALVEX_STORE, else the default; empty with
// --no-store.
QString ChosenStorePath(const TStoreChoice& choice);

// The share this run pushes to: --share, else HALVEX_SHARE; empty with --no-store.
QString ChosenShare(const TStoreChoice& choice);

// The window's choice, given the department's share that an administrator may name once per PC
// in prog.ini ([Halvex] Share=URL); --share and HALVEX_SHARE win over it. `note` gets why a
// server named there is not used.
TStoreChoice WithIniShare(TStoreChoice choice, const QString& iniPath, QString& note);

// The help of --store and --share for both programs: it says so when this build keeps no store.
const char* StoreOptionHelp();
const char* ShareOptionHelp();
