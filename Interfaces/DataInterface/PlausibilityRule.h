#pragma once

class OZRIValidator;

// One row of a program kind's plausibility rules: the condition under which
// the program breaks the rule and the entry it then reports (level 'E' or
// 'W', code, key, hint); or a nested rule set, which reports its own entries
// and answers whether it passed. The key is the program's class name unless
// the row names a data path. The rows of a kind form a table that the
// validator evaluates in order, every row whatever the rows before found.
template <class Program> struct PlausibilityRule
{
    // True when the program breaks the rule.
    using Condition = bool (*)(const Program& program);
    // The nested rule set; true when it passed.
    using RuleSet = bool (*)(OZRIValidator& validator, Program& program);

    static PlausibilityRule error(int code, Condition broken, const char* hint)
    {
        return {broken, nullptr, 'E', code, nullptr, hint};
    }
    static PlausibilityRule warning(int code, Condition broken, const char* hint)
    {
        return {broken, nullptr, 'W', code, nullptr, hint};
    }
    static PlausibilityRule errorAt(int code, const char* path, Condition broken, const char* hint)
    {
        return {broken, nullptr, 'E', code, path, hint};
    }
    static PlausibilityRule nested(RuleSet ruleSet) { return {nullptr, ruleSet, 'E', 0, nullptr, nullptr}; }

    Condition broken;
    RuleSet ruleSet;
    char level;
    int code;
    // The key of the entry; null for the class name.
    const char* path;
    const char* hint;
};
