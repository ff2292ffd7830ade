/*
 * Pins the byte layout of the system-information record sent over the wire. The test fills every
 * configuration file with distinct values and starts the configuration. It then sets the two
 * fields no file provides, copies the record into a byte array and reads each field back at its
 * fixed offset.
 */
#include "core_comp/CoreProtocol.h"
#include "tests/module_if/SysConfig/SysConfigFixture.h"

#include <cstdint>
#include <cstring>

namespace {

using RecordLayoutTest = SysConfigFixture;

// Builds the value from byte 3 down to byte 0, so the bytes are read as little-endian whatever the
// host's byte order; for example the bytes 0x01 0x00 0x00 0x00 give 1.
std::int32_t int32At(const unsigned char* bytes, std::size_t offset)
{
    std::uint32_t value = 0;
    for (int byte = 3; byte >= 0; --byte)
        value = (value << 8) | bytes[offset + static_cast<std::size_t>(byte)];
    return static_cast<std::int32_t>(value);
}

TEST_F(RecordLayoutTest, FieldsLieAtTheirWireOffsetsInLittleEndian)
{
    ASSERT_TRUE(dir.write("system/factory.xml", "<Factory><Config><Ident SN=\"KX-2104-0017\" Type=\"5\"/>"
                                                "<VacuumModule EvacTime=\"45\" VacCal=\"1013\"/>"
                                                "<TemperatureModule FOffset=\"-7\"/></Config></Factory>"));
    writeGroup("system/user.xml", "User", "Config",
               "Clean=\"0\" EcoTemp=\"90\" LSpeed=\"80\" MaxSTemp=\"700\" MinSTemp=\"150\" Name=\"Muffle A\" Pos=\"2\" "
               "STemp=\"450\" Snd=\"61\" UOffset=\"-3\"");
    writeGroup("ovendata/rto.xml", "Op", "Run",
               "Clean=\"11\" Dev=\"22\" Muffle=\"33\" Online=\"44\" Pgms=\"55\" Standby=\"1\" Time=\"66\" Up=\"7\" "
               "WBurn=\"180600\" WCBurn=\"61000\" WOper=\"-2\"");
    writeGroup("ovendata/extRto.xml", "ExtOp", "Run",
               "PgmsVac=\"1\" PgmsPress=\"2\" PgmsSinter=\"3\" PgmsSinterSpeed=\"4\" PgmsCleanFiring=\"5\" "
               "PgmsTempJustage=\"6\" DateCleanFiring=\"01.02.2021\" DateTempJustage=\"03.04.2021\" "
               "DateVacJustage=\"05.06.2021\" DateFirstRun=\"07.08.2020\"");
    ASSERT_TRUE(dir.write("ovendata/modules.info", "NOT FOUND;0x40;/dev/kx_oven_lift\n"));
    // Major 1, minor 11, build 210414.
    start((std::uint64_t{1} << 32) | (std::uint64_t{11} << 24) | 210414u);
    // Reads modules.info, whose single NOT FOUND entry for the lift device puts "Lift module" into
    // the text at offset 168.
    sys->getModuleList();
    record().oven_type = 5;
    record().core_start_time = 0x61234567;

    // The 352-byte copy below only means something if the record has exactly the wire size.
    ASSERT_EQ(sizeof(OZR_BRX2::SysConfigRecord), OZR_BRX2::kSysInfoRecordSize);
    unsigned char wire[352];
    std::memcpy(wire, sys->getRecord(), sizeof wire);

    const struct
    {
        std::size_t offset;
        std::int32_t value;
    } numbers[] = {
        {32, 1013}, {36, -7},  {72, 80},      {76, 450}, {80, 61},  {84, -3},   {88, 0},    {92, 2},
        {96, 66},   {100, 22}, {104, 33},     {108, 11}, {112, 44}, {116, 55},  {128, 5},   {132, 0x61234567},
        {136, 45},  {140, -2}, {144, 180600}, {148, 90}, {152, 1},  {156, 150}, {160, 700}, {164, 61000},
        {200, 1},   {204, 2},  {208, 3},      {212, 4},  {216, 5},  {220, 6},
    };
    for (const auto& number : numbers)
        EXPECT_EQ(int32At(wire, number.offset), number.value) << "offset " << number.offset;

    // The revision given to start(): build 210414 is 0x0335EE, stored low byte first as EE 35 03,
    // then minor 11 and major 1, with the remaining bytes zero.
    const unsigned char revision[8] = {0xEE, 0x35, 0x03, 11, 1, 0, 0, 0};
    EXPECT_EQ(std::memcmp(wire + 120, revision, sizeof revision), 0);

    const struct
    {
        std::size_t offset;
        const char* text;
    } texts[] = {
        {0, "KX-2104-0017"}, {40, "Muffle A"},    {168, "Lift module"}, {224, "01.02.2021"},
        {256, "03.04.2021"}, {288, "05.06.2021"}, {320, "07.08.2020"},
    };
    for (const auto& text : texts) {
        // Each text field is 32 bytes; the expected text is padded with NUL bytes to that width,
        // so stray bytes after the terminator also fail the test.
        const QByteArray field(reinterpret_cast<const char*>(wire + text.offset), 32);
        EXPECT_EQ(field, QByteArray(text.text).leftJustified(32, '\0')) << "offset " << text.offset;
    }
}

} // namespace
