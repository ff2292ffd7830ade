"""The gates of the product code: each pattern of the source check is shown
catching a small piece of code (and passing its harmless neighbour), the
exceptions are checked for their form, and the product's sources pass with
the listed exceptions alone, none of which excuses nothing."""

import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

import source_gate

SOURCE = Path(__file__).resolve().parents[2]
CHECK = Path(__file__).resolve().parent / "source_gate.py"
ASYNC = '#include "platform/AsyncProcess.h"\n'

# (rule, code that goes around a gate, code of the same kind that does not)
CASES = [
    ("named-write-open", 'QFile f(p);\nf.open(QIODevice::WriteOnly | QIODevice::Truncate);',
     'QFile f;\nf.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle);\nf.open(QIODevice::ReadOnly);'),
    ("named-write-open", "file->open(QFile::Append);", "file->open(QFile::ReadOnly | QFile::Text);"),
    ("named-write-open", "const QIODevice::OpenMode mode = QIODevice::WriteOnly;\nQFile f(name);\nf.open(mode);",
     "QFile f(name);\nf.open(QIODevice::ReadOnly | QIODevice::Unbuffered);"),
    ("named-write-open", "bool openLog(QFile& file, QIODevice::OpenMode m)\n{\n    return file.open(m);\n}",
     "bool openLog(QFile& file)\n{\n    return file.open(QIODevice::Text | QIODevice::ReadOnly);\n}"),
    ("named-write-open", "file.open(QIODevice::ReadWrite);", "file.open((QIODevice::ReadOnly));"),
    ("named-write-open", "bool LogFile::begin()\n{\n    return open(QIODevice::WriteOnly | QIODevice::Append);\n}",
     "bool open(OpenMode mode) override;\nbool open(QIODevice::OpenMode) override;\n"
     "bool LogFile::begin()\n{\n    return open(QIODevice::ReadOnly);\n}"),
    ("named-write-open", "bool LogFile::open(OpenMode mode)\n{\n    return QFile::open(mode);\n}",
     "bool LogFile::open(OpenMode mode)\n{\n    return QFile::open(QIODevice::ReadOnly);\n}"),
    ("posix-write-open", "int fd = ::open(p, O_WRONLY | O_CREAT, 0644);",
     "int fd = ::open(p, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);"),
    ("posix-write-open", "int fd = creat(p, 0644);", "int fd = openat(dir, p, O_RDONLY);"),
    ("stdio-write-open", 'FILE* f = std::fopen(p, "a");', 'FILE* f = std::fopen(p, "rb");'),
    ("stdio-write-open", "FILE* f = fopen(p, mode);", 'FILE* f = fdopen(fd, "w");'),
    ("stream-write-open", "std::ofstream out(p);", "#include <fstream>\nstd::ifstream in(p);"),
    ("stream-write-open", "class Log\n{\n    std::fstream m_file;\n};", "class Log\n{\n    std::ifstream m_file;\n};"),
    ("stream-write-open", "buffer.open(p, std::ios::out | std::ios::binary);",
     "buffer.open(p, std::ios::in | std::ios::binary);"),
    ("save-file-open", "QSaveFile file(p);", "QFileInfo info(p);"),
    ("save-file-open", "QTemporaryFile file;", "QTemporaryDir dir;"),
    ("picture-save-by-name", 'image.save(path, "BMP");', 'image.save(&file, "BMP");'),
    ("picture-save-by-name", "QImageWriter writer(path);", "QImageWriter writer(&file, \"BMP\");"),
    ("file-copy", "QFile::copy(a, b);", "std::copy(a.begin(), a.end(), b);\nQImage part = image.copy(rect);"),
    ("file-copy", "QFile file(a);\nfile.copy(b);", "QString text = other.copy(b);"),
    ("file-copy", "::copy_file_range(in, nullptr, out, nullptr, n, 0);", "copyToNewFile(a, b, limit);"),
    ("file-rename", "QFile::rename(a, b);", "RenameReplacing(a, b);"),
    ("file-rename", "std::rename(a, b);", "void Store::rename(const QString& name);"),
    ("file-rename", "if (::rename(a, b) != 0) {}", "renameDesktop(a, b);"),
    ("file-rename", "QDir().rename(a, b);", "model.rename(index);"),
    ("archive-filename-open", "archive_write_open_filename(a, p);", "archive_write_open_fd(a, fd);"),
    ("archive-filename-open", "struct archive* disk = archive_write_disk_new();", "archive_read_open_fd(a, fd, n);"),
    ("tree-removal-by-name", "QDir(path).removeRecursively();", "RemoveTree(path);\nQDir(path).remove(name);"),
    ("program-start", 'std::system("reboot");', 'ProcessRunner::run(kReboot, {}, kRebootWaitMs);'),
    ("program-start", 'FILE* p = popen("df", "r");', "int fd = ::dup(out);"),
    ("program-start", "QProcess process;\nprocess.start(tool, args);",
     "void done(int code, QProcess::ExitStatus status);"),
    ("program-start", "class Run : public QProcess\n{\n};", "class Run : public QObject\n{\n};"),
    ("program-start", "struct Run : QProcess\n{\n};", "struct Run : QObject\n{\n};"),
    ("program-start", "auto process = std::make_unique<QProcess>();\nprocess->start(tool, args);",
     "auto process = std::make_unique<platform::AsyncProcess>();\nprocess->start(tool, args, kToolTimeoutMs);"),
    ("program-start", "m_process = std::make_shared<QProcess>(this);", "m_watcher = std::make_shared<QObject>(this);"),
    ("program-start", "m_process.reset(new ::QProcess);", "m_process.reset(new platform::AsyncProcess);"),
    ("program-start", "QProcess* m_process;\nvoid Job::begin()\n{\n    m_process->start(tool, args);\n}",
     "QProcess* m_process;\nvoid Job::end()\n{\n    m_process->kill();\n}"),
    ("program-start", "QProcess& process = *found;\nprocess.open(QIODevice::ReadOnly);",
     "QProcess& process = *found;\nprocess.close();"),
    ("program-start", "std::list<QProcess> m_tools;",
     "std::list<QProcess*> m_tools;\nstd::unique_ptr<QProcess> m_tool;"),
    ("program-start", "std::map<int, const QProcess> m_tools;", "std::map<int, QProcess::ExitStatus> m_ends;"),
    ("program-start", "QVector<QProcess*> m_tools;\nvoid Job::begin()\n{\n    m_tools[0]->start(tool, args);\n}",
     "QVector<QProcess*> m_tools;\nvoid Job::end()\n{\n    m_tools[0]->kill();\n}"),
    ("program-start",
     "QMap<int, QProcess*> m_tools;\nvoid Job::begin()\n{\n    m_tools.value(1)->start(tool, args);\n}",
     "QMap<int, QProcess*> m_tools;\nvoid Job::end()\n{\n    m_tools.value(1)->kill();\n}"),
    ("program-start",
     "std::vector<std::unique_ptr<QProcess>> m_tools;\nvoid Job::begin()\n{\n    for (auto& tool : m_tools)\n"
     "        tool->start(name, args);\n}",
     "std::vector<std::unique_ptr<QProcess>> m_tools;\nvoid Job::end()\n{\n    for (auto& tool : m_tools)\n"
     "        tool->terminate();\n}"),
    ("program-start", "void Job::begin(const QList<QProcess*>& tools)\n{\n    for (QProcess* tool : tools)\n"
     "        tool->start(name, args);\n}",
     "void Job::end(const QList<QProcess*>& tools)\n{\n    for (QProcess* tool : tools)\n        tool->kill();\n}"),
    ("program-start", 'QProcess::execute("sync");', "QProcess::ExitStatus status = QProcess::NormalExit;"),
    ("program-start", "QProcess::startDetached(tool, args);", "ProcessRunner::startDetached(tool, args);"),
    ("program-start", "pid_t pid = fork();", "pid_t pid = ::getpid();"),
    ("program-start", "execvp(argv[0], argv);", "executeCommand(argv);"),
    ("program-start", "process.waitForFinished(-1);", "thread.wait(1000);"),
    ("unbounded-wait", "ProcessRunner::run(tool, {QStringLiteral(\"-f\")}, -1);",
     "ProcessRunner::run(tool, {QStringLiteral(\"-f\")}, kToolWaitMs);"),
    ("unbounded-wait", "ProcessRunner::runShell(command, 0);", "ProcessRunner::runShell(command, 5000);"),
    ("unbounded-wait", ASYNC + "m_process->start(tool, arguments, 0);",
     ASYNC + "m_process->start(tool, arguments, kToolTimeoutMs);\nm_timer.start(0);"),
]


def rules_found(path, code):
    return [place[2] for place in source_gate.scan_text(path, code)]


class SourceGateTest(unittest.TestCase):
    def test_each_pattern_catches_its_code(self):
        for rule, caught, passed in CASES:
            with self.subTest(rule=rule, code=caught):
                self.assertIn(rule, rules_found("panel/Example.cpp", caught))
                self.assertEqual(rules_found("panel/Example.cpp", passed), [])

    def test_comments_and_texts_are_no_code(self):
        code = ('// QFile::copy(a, b);\n/* std::rename(a, b);\n   fopen(p, "w"); */\n'
                'qDebug("rename(\'%s\') with O_WRONLY", name);\n')
        self.assertEqual(rules_found("panel/Example.cpp", code), [])

    def test_a_place_is_named_by_its_line(self):
        places = source_gate.scan_text("panel/Example.cpp", "int a;\n\n// x\nstd::rename(\n    a, b);\n")
        self.assertEqual([(p[0], p[1], p[2]) for p in places], [("panel/Example.cpp", 4, "file-rename")])

    def test_the_gates_own_folders_are_theirs_alone(self):
        writes = "int fd = ::open(p, O_WRONLY | O_CREAT | O_EXCL, 0600);\nQFile::rename(a, b);"
        self.assertEqual(rules_found("SystemAccess/FSLib/FileCopy.cpp", writes), [])
        self.assertEqual(sorted(rules_found("platform/ProcessRunner.cpp", writes)),
                         ["file-rename", "posix-write-open"])
        spawn = "posix_spawn(&pid, path, &actions, &attributes, argv, environ);"
        self.assertEqual(rules_found("platform/ProcessRunner.cpp", spawn), [])
        self.assertEqual(rules_found("SystemAccess/FSLib/FileCopy.cpp", spawn), ["program-start"])
        self.assertEqual(rules_found("platform/ProcessRunner.cpp", "ProcessRunner::run(tool, {}, -1);"),
                         ["unbounded-wait"])

    def test_an_exception_needs_its_reason_and_excuses_one_rule(self):
        with tempfile.TemporaryDirectory() as folder:
            listing = Path(folder) / "exceptions.txt"
            listing.write_text("# comment\npanel/Example.cpp | file-rename |\n")
            with self.assertRaisesRegex(ValueError, "path \\| rule \\| reason"):
                source_gate.read_exceptions(listing)
            listing.write_text("panel/devices/ | named-write-open | sysfs files, no regular files\n")
            exceptions = source_gate.read_exceptions(listing)
        place = ("panel/devices/Backlight.cpp", 3, "named-write-open", "")
        self.assertTrue(source_gate.excepted(place, exceptions))
        self.assertFalse(source_gate.excepted(place[:2] + ("file-rename", ""), exceptions))
        self.assertFalse(source_gate.excepted(("panel/devicesX/A.cpp",) + place[1:], exceptions))

    def test_a_tree_with_a_place_fails_and_names_it(self):
        with tempfile.TemporaryDirectory() as folder:
            root = Path(folder)
            for name in source_gate.PRODUCT_FOLDERS:
                (root / name).mkdir()
            (root / "panel" / "Example.cpp").write_text("void f()\n{\n    QFile::copy(a, b);\n}\n")
            (root / "sim").mkdir()
            (root / "sim" / "Stand.cpp").write_text("void f() { std::system(\"x\"); }\n")
            places, stale = source_gate.scan_tree(root, [("panel/Other.cpp", "file-copy", "a reason")])
            self.assertEqual([(p[0], p[1], p[2]) for p in places], [("panel/Example.cpp", 3, "file-copy")])
            self.assertEqual(stale, [("panel/Other.cpp", "file-copy", "a reason")])
            (root / "newpart").mkdir()
            (root / "newpart" / "New.cpp").write_text("int x;\n")
            self.assertEqual(source_gate.unknown_folders(root), ["newpart"])
            result = subprocess.run([sys.executable, "-B", str(CHECK), str(root)], capture_output=True, text=True)
        self.assertEqual(result.returncode, 1)
        self.assertIn("panel/Example.cpp:3: file-copy: QFile::copy(a, b);", result.stdout)
        self.assertIn("newpart/", result.stdout)

    def test_a_process_class_is_known_across_the_tree(self):
        # A class derived from QProcess (here excused, as a runner of its own
        # would be) starts programs wherever it is made with new or
        # make_unique and wherever QProcess's own start is called on it; a
        # member declared in a class's header is started in a source of the
        # class.
        files = {
            "panel/devices/ToolRun.h": "class ToolRun : public QProcess\n{\n};\n",
            "panel/devices/SubRun.h": "class SubRun final : ToolRun\n{\n};\n",
            "panel/Heap.cpp": "void f()\n{\n    auto run = std::make_unique<ToolRun>(limit);\n}\n",
            "panel/Bypass.cpp": "void f()\n{\n    ToolRun run(limit);\n    run.start(tool, args);\n}\n",
            "panel/Use.cpp": "void f()\n{\n    ToolRun run(limit);\n    run.run(tool, args, folder, kToolMs);\n}\n",
            "panel/Job.h": "class Job\n{\n    QProcess* m_process;\n};\n",
            "panel/JobStart.cpp": "void Job::begin()\n{\n    m_process->start(tool, args);\n}\n",
            "panel/Other.cpp": "void Other::begin()\n{\n    m_process->start(tool, args, kToolMs);\n}\n",
        }
        with tempfile.TemporaryDirectory() as folder:
            root = Path(folder)
            for name in source_gate.PRODUCT_FOLDERS:
                (root / name).mkdir()
            (root / "panel" / "devices").mkdir()
            for path, code in files.items():
                (root / path).write_text(code)
            places, stale = source_gate.scan_tree(root, [("panel/devices/ToolRun.h", "program-start", "a runner")])
        self.assertEqual([(p[0], p[1], p[2]) for p in places],
                         [("panel/Bypass.cpp", 4, "program-start"), ("panel/Heap.cpp", 3, "program-start"),
                          ("panel/JobStart.cpp", 3, "program-start"), ("panel/devices/SubRun.h", 1, "program-start")])
        self.assertEqual(stale, [])

    def test_the_product_passes_its_gates(self):
        result = subprocess.run([sys.executable, "-B", str(CHECK), str(SOURCE)], capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)


if __name__ == "__main__":
    unittest.main()
