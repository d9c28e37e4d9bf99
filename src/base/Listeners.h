#pragma once
// Those who follow what a subsystem announces, each under its own name: setting a name again
// replaces its listener and an empty one removes it, so a subsystem that wires itself twice is
// told once. Told in the order their names were first set.
#include <string>
#include <utility>
#include <vector>

template <class TListener> class TListeners {
  public:
    void Set(const char* who, TListener listener) {
        for (auto it = List.begin(); it != List.end(); ++it)
            if (it->first == who) {
                if (listener)
                    it->second = std::move(listener);
                else
                    List.erase(it);
                return;
            }
        if (listener) List.emplace_back(who, std::move(listener));
    }
    // Listeners are set when subsystems wire themselves, never while one is told: the polling
    // step tells its listeners every tick, without copying them.
    template <class TCall> void ForEach(TCall&& call) const {
        for (const auto& [who, listener] : List)
            call(listener);
    }

  private:
    std::vector<std::pair<std::string, TListener>> List;
};
