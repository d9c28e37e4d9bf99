#pragma once
// The shapes of the store's tables as rows are written into them, each declared once: its name
// and the columns a row carries (the key, id, made by the table itself), their count counted
// from them. The writer, the share's push, the check and the count of what is not yet pushed
// all take them from here; the tables themselves are made by StoreSchema.cpp.

struct TTableShape {
    const char* Name;
    const char* Columns; // in the order a row's values come
    int Count;           // how many columns

    constexpr TTableShape(const char* name, const char* columns)
        : Name(name), Columns(columns), Count(CountOf(columns)) {}

  private:
    static constexpr int CountOf(const char* columns) {
        int count = 1;
        for (; *columns; ++columns)
            count += *columns == ',';
        return count;
    }
};

// A unit, by its console address now (NULL once another unit took it).
inline constexpr TTableShape DeviceTable{"device",
                                         "address, label, label_set, first_seen, last_seen"};
// Every address a unit had, from when.
inline constexpr TTableShape DeviceAddressTable{"device_address", "device_id, address, since"};
inline constexpr TTableShape ArchiveReadTable{
    "archive_read", "device_id, pc_time, pc_offset, slots_read, damaged_slots, records_new, "
                    "records_held, complete, trusted, sha256, erased_after"};
// The last two columns name reads.
inline constexpr TTableShape ArchiveRecordTable{
    "archive_record", "device_id, bytes, copy_no, slot, page, record_time, record_utc, "
                      "utc_offset, kind, value, unit, latitude, longitude, first_read, last_read"};
inline constexpr TTableShape ReadingTable{
    "reading", "device_id, pc_time, pc_offset, device_time, dose_rate, dose, uncertainty, status, "
               "accumulation"};
inline constexpr TTableShape BatteryReadingTable{
    "battery_reading", "device_id, pc_time, pc_offset, module, temperature, current_ma, "
                       "remaining, condition_pct, charge_pct"};
inline constexpr TTableShape ServiceEventTable{
    "service_event", "device_id, pc_time, pc_offset, kind, ok, details"};
// Which archive records went to which MQTT broker and topic prefix.
inline constexpr TTableShape ArchivePublishedTable{"archive_published", "target, record_id"};

// The tables of records, in the order a check counts them.
inline constexpr const TTableShape* RecordTables[] = {
    &DeviceTable,  &DeviceAddressTable,  &ArchiveReadTable, &ArchiveRecordTable,
    &ReadingTable, &BatteryReadingTable, &ServiceEventTable};
// The tables whose rows go to the department's share by their ids, in the order they go: a
// record names its read. A device goes as the unit it is (StoreShareDevices.cpp).
inline constexpr const TTableShape* SharedTables[] = {
    &ArchiveReadTable, &ArchiveRecordTable, &ReadingTable, &BatteryReadingTable,
    &ServiceEventTable};
