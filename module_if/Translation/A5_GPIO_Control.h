#pragma once

#include <cstddef>

// The main board's own inputs and outputs, reached through sysfs and flag
// files: the security relay and module reset lines, six signal LEDs, three
// PWM fan outputs with their fault flags, three LM35 chassis temperature
// inputs and the power-check flag. Each call opens and closes its file;
// failures are warnings and a false, -1 or fault answer, never an exception.
class A5_GPIO_Control
{
public:
    A5_GPIO_Control() = delete;

    static const char* const mcszLedSecurityRelay;
    static const char* const mcszLedModuleReset;
    static const char* const mcszPowerCheck;
    static const char* const mcszOMBLedOutput[6];
    static const char* const mcszChassisTemperature[3];
    static const char* const mcszFanFault[3];
    static const char* const mcszLedFanSpeed[3];
    static const char* const gcszOne;
    static const char* const gcszZero;
    static int giLM35Divisor;
    static int giLM35Offset;

    // The PWM period the duty cycles refer to, in nanoseconds.
    static const unsigned mcuPwmPeriod = 1000000;

    // Reads at most size bytes into buffer; length is the count read (-1
    // before). True when something was read.
    static bool readSysIoFile(const char* path, char* buffer, std::size_t size, int* length);
    static bool writeSysIoFile(const char* path, const char* data, int length);

    static bool switchSecurityRelay(bool on);
    static bool readPowerCheck(bool* flag);
    static void pulseModuleReset();
    static bool turnUARTPowerOnOff(bool on);

    static bool setFanPwm(unsigned fan, unsigned value, unsigned fullScale);
    static int getFanPwm(unsigned fan, unsigned fullScale);
    static bool getFanFault(unsigned fan);
    static void setLM35Calibration(int divisor, int offset);
    // Whole degrees Celsius; -1 when it cannot be read.
    static int getChassisTemperature(unsigned sensor);
    static bool setOmbLed(unsigned led, bool on);

    // The decimal number of a sysfs text: it ends at a zero byte, a carriage
    // return or a line feed, an empty text is 0. A leading '-' is skipped
    // when allowed (without changing the sign) and makes the text invalid
    // otherwise. False for an invalid text.
    static bool parseSysNumber(const char* text, bool skipMinus, unsigned long* number);

private:
    static bool writeFlag(const char* path, bool on);
    // Reads a file of the sizes the board uses and parses it.
    static bool readSysNumber(const char* path, bool skipMinus, unsigned long* number);
    static bool isValidFullScale(unsigned fullScale);
};
