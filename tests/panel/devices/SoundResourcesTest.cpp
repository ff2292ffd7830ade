/*
 * Checks that the bundled sound resource holds an Alarm, Start and End WAV for each of seven
 * folders, each mono 16-bit PCM at its folder's expected rate, and that the Global and Gruppe6
 * Start sounds are byte for byte the same. A helper reads the fixed header fields of a canonical
 * WAV file into a small struct. The single test compares that struct field by field, under a trace
 * naming each file.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QtEndian>

namespace {

// The defaults are zero and false, so data too short for a header fails every check below instead
// of being read past its end.
struct WaveFormat
{
    bool riffWave = false;
    int audioFormat = 0;
    int channels = 0;
    int sampleRate = 0;
    int bitsPerSample = 0;
};

// The header of a WAV file whose "fmt " chunk comes first.
WaveFormat formatOf(const QByteArray& data)
{
    WaveFormat format;
    // The last field read ends at byte 36 (offset 34 plus two bytes), so shorter data returns the
    // default format.
    if (data.size() < 36)
        return format;
    const auto* bytes = reinterpret_cast<const uchar*>(data.constData());
    // Bytes 8 to 15 must read "WAVEfmt ", meaning the format chunk follows the RIFF header
    // directly; only then do the fixed offsets below hold.
    format.riffWave = data.startsWith("RIFF") && data.mid(8, 8) == "WAVEfmt ";
    // RIFF stores fields little-endian: format code at 20, channels at 22, rate at 24, bits per
    // sample at 34.
    format.audioFormat = qFromLittleEndian<quint16>(bytes + 20);
    format.channels = qFromLittleEndian<quint16>(bytes + 22);
    format.sampleRate = static_cast<int>(qFromLittleEndian<quint32>(bytes + 24));
    format.bitsPerSample = qFromLittleEndian<quint16>(bytes + 34);
    return format;
}

} // namespace

// The bundle lives in the devices' static library and is initialised
// explicitly, as the assembly does.
TEST(SoundResourcesTest, EveryGroupHasItsThreeSoundsAtItsRate)
{
    // This must run before any ":/sounds" path is opened, or the files below do not exist.
    Q_INIT_RESOURCE(panel_sounds);
    const struct
    {
        const char* folder;
        int rate;
    } groups[] = {{"Global", 44100},  {"Gruppe1", 22050}, {"Gruppe2", 22050}, {"Gruppe3", 22050},
                  {"Gruppe4", 22050}, {"Gruppe5", 22050}, {"Gruppe6", 44100}};
    for (const auto& group : groups) {
        for (const char* name : {"Alarm.wav", "Start.wav", "End.wav"}) {
            const QString path = QStringLiteral(":/sounds/%1/%2").arg(QLatin1String(group.folder), QLatin1String(name));
            SCOPED_TRACE(path.toStdString());
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const WaveFormat format = formatOf(file.readAll());
            EXPECT_TRUE(format.riffWave);
            // Format code 1 is uncompressed PCM.
            EXPECT_EQ(format.audioFormat, 1);
            EXPECT_EQ(format.channels, 1);
            EXPECT_EQ(format.bitsPerSample, 16);
            EXPECT_EQ(format.sampleRate, group.rate);
        }
    }
    QFile global(QStringLiteral(":/sounds/Global/Start.wav"));
    QFile sixth(QStringLiteral(":/sounds/Gruppe6/Start.wav"));
    ASSERT_TRUE(global.open(QIODevice::ReadOnly) && sixth.open(QIODevice::ReadOnly));
    // Both files share the 44100 rate and must also match in full content.
    EXPECT_EQ(global.readAll(), sixth.readAll());
}
