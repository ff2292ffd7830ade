#pragma once

#include <cstdint>

class IThreadMutex;
class RegUtility;
class TransClassTemperature;

// One temperature sensor of the control unit: its module, the values of the
// last good read (tenths of a degree, the ambient in whole degrees), and the
// notices and error codes of its faults. Values are written and read under
// the shared lock; module requests are made without holding it.
class CuTemperatureSensor
{
public:
    // Initial temperatures before the first good read.
    static constexpr std::int32_t mciUnsetTemperature = -2732;

    // Regulators (for the pending control-unit error) and lock are shared
    // with the owner and not owned.
    CuTemperatureSensor(IThreadMutex& mutex, RegUtility& errors);

    CuTemperatureSensor(const CuTemperatureSensor&) = delete;
    CuTemperatureSensor& operator=(const CuTemperatureSensor&) = delete;

    void assign(TransClassTemperature* module);
    TransClassTemperature* getModule() const;

    // Reads flags and temperatures from the module. A failing request ends
    // the read with false and leaves its error number in lastRequestError,
    // which a good read clears; the previous temperatures stay. A missing
    // mandatory module fails the read.
    bool read(bool mandatory, int& lastRequestError);

    std::int32_t getAveraged() const;
    std::int32_t getCurrent() const;
    std::int32_t getAmbient() const;
    // Hands out the pending sensor error code (3 missing, 5 stalled) and
    // clears it.
    int takeErrorCode();
    // Readings taken so far (saturates at a limit).
    int getReadCount() const { return miReadCount; }

private:
    // A request that answers a value; false after the failure was reported.
    bool request(unsigned long code, const char* name, unsigned fatalLine, int& value, int& lastRequestError);
    bool reset(unsigned long code, const char* name, unsigned fatalLine, int& lastRequestError);
    // Reports a failed answer (with the fatal line unless 0) and keeps its
    // error number.
    bool checkAnswer(int answer, const char* name, unsigned fatalLine, int& lastRequestError);
    bool handleFlags(bool mandatory, int& lastRequestError);
    // The notice of a lasting fault, at most every 300 s; true when given.
    bool notify(std::uint64_t& lastNotice, bool& noticed, const char* format);
    void raise(bool mandatory, int controlUnitError, int errorCode);
    void store(int averaged, int current, int ambient, int& lastRequestError);
    int getIndex() const;
    static void reportFatal(unsigned line);

    IThreadMutex& mMutex;
    RegUtility& mErrors;
    TransClassTemperature* mpModule = nullptr;
    std::uint64_t muStalledNoticeSeconds = 0;
    std::uint64_t muMissingNoticeSeconds = 0;
    bool mStalledNoticed = false;
    bool mMissingNoticed = false;
    bool mCalibrated = false;
    std::int32_t miAveraged = mciUnsetTemperature;
    std::int32_t miCurrent = mciUnsetTemperature;
    std::int32_t miAmbient = mciUnsetTemperature;
    int miErrorCode = 0;
    int miStalled = 0;
    int miErrorFlags = 0;
    int miReadCount = 0;
};
