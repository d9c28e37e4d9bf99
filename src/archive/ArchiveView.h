#pragma once
// The archive tab: read, erase and export; the pages are shown by ArchivePageView.h.
#include "archive/ArchiveKeep.h"
#include "ui/ContextMenu.h"

#include <cstdint>
#include <vector>

class QWidget;
class TForm1;

// The archive tab's handlers, connected to the main window's controls.
void ConnectArchiveHandlers(TForm1& form);

void Button4Click(TForm1& form); // read the archive
void Button5Click(TForm1& form); // erase the archive

// The question before the erase; true only for "Yes". Shown as a modal box on `parent`.
bool AskEraseArchive(QWidget* parent);
// The same when the records store cannot yet show that it holds the device's records
// (`readFirst` says why): the box says so first and offers only to read the archive, then erase.
TEraseAnswer AskEraseArchive(QWidget* parent, const QString& readFirst);

// Right click on the record table or the chart (`shown`): it as PNG, and once a complete read is
// loaded the whole archive copy as CSV, JSON, GPX, GeoJSON or KML.
std::vector<TMenuEntry> ArchiveMenu(TForm1& form, QWidget* shown);
// Writes the archive copy to `path`, the format by its suffix (.json, .gpx, .geojson, .kml, else
// CSV); failures and records left out of a map format are told to the operator.
void ExportArchive(const QString& path);
