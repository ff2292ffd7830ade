/*
 * Exception holding its own copy of the message; what() points into that copy.
 */
#include "core_comp/CBrx2Exception.h"

namespace OZR_BRX2 {

CBrx2Exception::CBrx2Exception(const std::string& message)
    : mMessage(message)
{}

CBrx2Exception::~CBrx2Exception() = default;

const char* CBrx2Exception::what() const noexcept
{
    return mMessage.c_str();
}

} // namespace OZR_BRX2
