#pragma once
// The signals that end the program (SIGTERM, SIGINT, SIGHUP), held while an archive command runs
// and given back after it. Where the system has no such signals (Windows, where a request to end
// the program reaches the window as a close event, which the busy guard holds itself), holding
// them does nothing. The build picks the file for the system.
#include <memory>

class THeldSignals {
  public:
    THeldSignals();
    ~THeldSignals();
    THeldSignals(const THeldSignals&) = delete;
    THeldSignals& operator=(const THeldSignals&) = delete;

    // From now on the signals are only noted.
    void Hold();
    // Their former actions are back; returns the signal noted meanwhile, 0 when none came.
    int Release();

  private:
    struct TSaved;
    std::unique_ptr<TSaved> Saved;
};
