#pragma once
// View → History…: the history window over the run's records store, filled from questions asked
// on a thread of their own; it follows the language of the main window at once.
class TForm1;
class THistoryForm;

void ConnectHistoryHandlers(TForm1& form);
// Opens the window (made on first use) and reads the store afresh; without a store, says why.
void History1Click(TForm1& form);
// The window of `form`, null until first opened.
THistoryForm* HistoryWindow(TForm1& form);
// True while the window still waits for an answer from the store (tests wait for false).
bool HistoryBusy(const THistoryForm& window);
