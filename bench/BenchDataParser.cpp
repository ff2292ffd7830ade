/*
 * Parser whose hooks ignore change notices and accept every data object, so parsing never rejects
 * one.
 */
#include "bench/BenchDataParser.h"

BenchDataParser::BenchDataParser(EventLog* eventLog, GenericValidator* validator)
    : GenericParser(eventLog, validator)
{}

void BenchDataParser::notifyDataChanged(AutoGenCommonBase*, bool) {}

bool BenchDataParser::validateDataObject(AutoGenCommonBase*, bool)
{
    return true;
}
