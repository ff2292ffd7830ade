#pragma once

#include <exception>
#include <string>

namespace OZR_BRX2 {

// Thrown when a construction or a connection cannot go on.
class CBrx2Exception : public std::exception
{
public:
    explicit CBrx2Exception(const std::string& message);
    ~CBrx2Exception() override;

    const char* what() const noexcept override;

private:
    std::string mMessage;
};

} // namespace OZR_BRX2
