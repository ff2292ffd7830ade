<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>LanguageView</name>
    <message>
        <source>Start</source>
        <translation>Begin</translation>
    </message>
</context>
</TS>
