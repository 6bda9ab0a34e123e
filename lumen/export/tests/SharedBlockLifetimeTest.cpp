/*
 * Tests how the library's shared block lives and dies across processes. Holder clients started
 * with --hold keep it attached until their input is closed, short client runs put and get values,
 * and sandbox_.rawBlock() reads the raw object, empty once the last holder has removed it. Forking
 * clients step through a line protocol of "ready", "first left" and sometimes "second left", each
 * step released by a line written to them. The in-process tests load the library into the test
 * process itself, to check what unloading and a forked exit do to the block; stress children check
 * concurrent access.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <memory>

#include "LumenSandbox.h"
#include "export/IExport.h"

namespace {

// The test process never loads the library here: only the client processes it starts do.
class SharedBlockLifetime : public ::testing::Test {
protected:
    // Registration before every test lets each client look up the ProgID; the assertion stops a
    // test whose registration failed before any client runs.
    void SetUp() override { ASSERT_EQ(runProgram({LUMEN_REGSVR_PATH, LUMEN_LIBRARY_PATH}), 0); }

    // Runs the client to completion, expects status 0 and returns what it captured; unlike the
    // refusal checks it does not pass ChildErrors::InOutput.
    static std::string clientRun(const std::vector<std::string>& arguments) {
        std::vector<std::string> command{LUMEN_CLIENT_PATH};
        command.insert(command.end(), arguments.begin(), arguments.end());
        std::string output;
        EXPECT_EQ(runProgram(command, &output), 0);
        return output;
    }

    // A client run that must find the block free at once: a lock left behind would hold it
    // for the full two seconds of its patience.
    static std::string clientRunAtOnce(const std::vector<std::string>& arguments) {
        // steady_clock, so a change of the wall clock during the run cannot pass or fail the
        // bound.
        const auto start = std::chrono::steady_clock::now();
        std::string output = clientRun(arguments);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
        return output;
    }

    // The "holding" line means the holder's put is already in the block; the holder stays attached
    // until closeInput, after which it exits with status 0.
    static std::unique_ptr<ChildProcess> holder(const std::string& put) {
        auto child = std::make_unique<ChildProcess>(
            std::vector<std::string>{LUMEN_CLIENT_PATH, "--hold", put});
        EXPECT_EQ(child->readLine(), "holding");
        return child;
    }

    LumenSandbox sandbox_;
};

// Y_AxisSensorValue6 reads its initial 7, showing that the holder's put touched only its own
// property.
TEST_F(SharedBlockLifetime, AnotherProcessSeesAPutAtOnce) {
    auto first = holder("X_AxisStatus=123");
    EXPECT_EQ(clientRun({"X_AxisStatus", "Y_AxisSensorValue6"}),
              "X_AxisStatus=123\nY_AxisSensorValue6=7\n");
    // The put prints nothing and the get prints -1: 0xFFFFFFFF is taken as 32 bits, not as an
    // unsigned number. The next run still reads -1 only because the holder keeps the block alive
    // between runs.
    EXPECT_EQ(clientRun({"NewUpdate=0xFFFFFFFF", "NewUpdate"}), "NewUpdate=-1\n");
    EXPECT_EQ(clientRun({"NewUpdate"}), "NewUpdate=-1\n");
    first->closeInput();
    EXPECT_EQ(first->wait(), 0);
}

// Two forms are taken, each with an optional "-": a decimal within 32 signed bits, and a
// 0x-hexadecimal that gives the value's 32 bits. Nothing else is, and nothing beyond wraps.
TEST_F(SharedBlockLifetime, ClientTakesOnlyDecimalsAndHexadecimalsNeverOctal) {
    // Text given after "NewUpdate=" and the decimal the client prints back for it.
    struct Taken {
        const char* text;
        const char* stored;
    };
    // "010" reads back 10, not 8, so a leading zero is never octal; "-0x80000000" and "0xFFFFFFFF"
    // show that a hexadecimal form gives bits, not an unsigned magnitude.
    const Taken taken[] = {
        {"010", "10"},
        {"-0x10", "-16"},
        {"0XfF", "255"},
        {"-2147483648", "-2147483648"},
        {"2147483647", "2147483647"},
        {"0xFFFFFFFF", "-1"},
        {"-0x80000000", "-2147483648"},
        {"-0", "0"},
    };
    // The put and the get share one run, so the value is read back before that run's block is
    // gone.
    for (const Taken& t : taken) {
        EXPECT_EQ(clientRun({std::string("NewUpdate=") + t.text, "NewUpdate"}),
                  std::string("NewUpdate=") + t.stored + "\n")
            << t.text;
    }
    // Covers whitespace on either side, a plus sign, doubled or split signs, 0x with no digits,
    // fractions, exponents, binary and trailing letters. It also covers out-of-range values:
    // "4294967295" is refused as a decimal, although "0xFFFFFFFF", with the same bits, is taken.
    const char* refused[] = {
        " 5",
        "\t5",
        "\n5",
        "5 ",
        "+5",
        "+0x5",
        "--5",
        "-+5",
        "- 5",
        "0x",
        "-0x",
        "0x+5",
        "0x-5",
        "0x 5",
        "5.0",
        "1e3",
        "0b1",
        "12abc",
        "",
        "-",
        "0x100000000",
        "2147483648",
        "4294967295",
        "-2147483649",
        "-0x80000001",
        "99999999999999999999",
    };
    for (const char* text : refused) {
        std::string output;
        // InOutput brings the refusal on standard error into output. Because output must be
        // exactly that one line, the get of NewUpdate after the bad put never prints.
        EXPECT_EQ(runProgram({LUMEN_CLIENT_PATH, std::string("NewUpdate=") + text, "NewUpdate"},
                             &output, ChildErrors::InOutput),
                  1)
            << '"' << text << '"';
        EXPECT_EQ(output, std::string("lumen-client: not a 32-bit value: NewUpdate=") + text +
                              ": 0x80070057\n");
    }
}

TEST_F(SharedBlockLifetime, BlockStartsAgainAfterTheLastProcessLeaves) {
    auto only = holder("X_AxisSensorValue0=77");
    // Index 4 of the raw block holds X_AxisSensorValue0; the optional is filled while the holder
    // is attached.
    EXPECT_EQ((*sandbox_.rawBlock())[4], 77);
    only->closeInput();
    EXPECT_EQ(only->wait(), 0);
    // After an orderly exit the object is gone, so the next run starts from the initial value 1.
    EXPECT_FALSE(sandbox_.rawBlock().has_value()) << "the last process removes the block";
    EXPECT_EQ(clientRun({"X_AxisSensorValue0"}), "X_AxisSensorValue0=1\n");
}

TEST_F(SharedBlockLifetime, BlockStartsAgainAfterTheLastProcessIsKilled) {
    auto only = holder("X_AxisSensorValue0=77");
    only->kill(SIGKILL);
    // A death by signal shows as status 128 plus the signal number.
    EXPECT_EQ(only->wait(), 128 + SIGKILL);
    EXPECT_EQ((*sandbox_.rawBlock())[4], 77) << "a killed process leaves the object behind";
    // The object still holds 77, yet the next run reads the initial 1 and 0: a block left behind
    // by a dead process is started afresh, not reused.
    EXPECT_EQ(clientRun({"X_AxisSensorValue0", "HighLimitThresholdStatusRegister"}),
              "X_AxisSensorValue0=1\nHighLimitThresholdStatusRegister=0\n");
}

TEST_F(SharedBlockLifetime, KilledProcessDoesNotEndTheBlockForTheOthers) {
    auto killed = holder("Y_AxisStatus=5");
    auto survivor = holder("X_AxisStatus=6");
    killed->kill(SIGKILL);
    EXPECT_EQ(killed->wait(), 128 + SIGKILL);
    // The killed holder's put stays visible while the survivor holds the block.
    EXPECT_EQ(clientRun({"Y_AxisStatus", "X_AxisStatus"}), "Y_AxisStatus=5\nX_AxisStatus=6\n");
    survivor->closeInput();
    EXPECT_EQ(survivor->wait(), 0);
    // Once the survivor leaves, the block starts again, so the killed holder's 5 is gone and
    // Y_AxisStatus reads 0.
    EXPECT_EQ(clientRun({"Y_AxisStatus"}), "Y_AxisStatus=0\n");
}

// A child forked without exec holds the block in its own right. Whichever of the two leaves
// first, and by whichever way, new clients see the child's last put and attach at once, and the
// block goes with the last holder.
TEST_F(SharedBlockLifetime, AForkedChildHoldsTheBlockInItsOwnRight) {
    // Twelve runs in all: each leaver, each way of leaving, and with or without an unrelated
    // holder.
    for (const char* first : {"child", "parent"}) {
        for (const char* how : {"exit", "unload", "kill"}) {
            for (const bool beside : {false, true}) {
                SCOPED_TRACE(std::string(first) + " leaves first by " + how +
                             (beside ? ", beside another holder" : ", alone"));
                std::unique_ptr<ChildProcess> other;
                // The extra holder keeps the block alive after both halves of the pair are gone,
                // so its put of 9 can be checked at the end.
                if (beside) other = holder("Y_AxisStatus=9");
                ChildProcess pair({LUMEN_FORKING_CLIENT_PATH, first, how});
                ASSERT_EQ(pair.readLine(), "ready");
                // 4242 is the pair's put; clientRunAtOnce also proves the pair holds no lock on
                // the block between steps.
                EXPECT_EQ(clientRunAtOnce({"X_AxisSensorValue0"}), "X_AxisSensorValue0=4242\n");

                pair.writeLine("");
                ASSERT_EQ(pair.readLine(), "first left");
                EXPECT_EQ(clientRunAtOnce({"X_AxisSensorValue0"}), "X_AxisSensorValue0=4242\n");

                pair.writeLine("");
                if (std::string(how) == "unload") {
                    ASSERT_EQ(pair.readLine(), "second left");
                    // After both unload, the object survives only if the unrelated holder is still
                    // attached.
                    EXPECT_EQ(sandbox_.rawBlock().has_value(), beside);
                }
                pair.closeInput();
                // After the last step the pair writes nothing more.
                EXPECT_EQ(pair.readAll(), "");
                const bool parentKilled =
                    std::string(how) == "kill" && std::string(first) == "parent";
                // The waited process is the parent, so the status shows the signal only when it is
                // the parent that is killed.
                EXPECT_EQ(pair.wait(), parentKilled ? 128 + SIGKILL : 0);
                if (beside) {
                    EXPECT_EQ(clientRunAtOnce({"X_AxisSensorValue0", "Y_AxisStatus"}),
                              "X_AxisSensorValue0=4242\nY_AxisStatus=9\n");
                    other->closeInput();
                    EXPECT_EQ(other->wait(), 0);
                }
                // Checked in every case, so even a killed leaver must not leave the block behind
                // once the other holder has exited normally.
                EXPECT_FALSE(sandbox_.rawBlock().has_value()) << "the last holder left";
                EXPECT_EQ(clientRunAtOnce({"X_AxisSensorValue0"}), "X_AxisSensorValue0=1\n");
            }
        }
    }
}

// With no descriptor free at the fork, the child cannot have a hold of its own and shares its
// parent's. The block then lives on while either has it, whichever leaves first and however, and
// the next first process starts it afresh at once.
TEST_F(SharedBlockLifetime, AChildForkedWithNoDescriptorFreeSharesItsParentsHold) {
    // With "full", this refusal comes first, on the pair's standard error, merged by InOutput
    // ahead of "ready".
    const std::string noHold = "lumen: shared block " + sandbox_.blockName() +
                               " cannot be held by a forked child of its own";
    // std::string copies, so the == comparisons below compare text, not pointers.
    for (const std::string first : {"parent", "child"}) {
        for (const std::string how : {"exit", "unload", "kill"}) {
            SCOPED_TRACE(first + " leaves first by " + how);
            ChildProcess pair({LUMEN_FORKING_CLIENT_PATH, first, how, "full"},
                              ChildErrors::InOutput);
            ASSERT_EQ(pair.readLine(), noHold);
            ASSERT_EQ(pair.readLine(), "ready");
            pair.writeLine("");
            ASSERT_EQ(pair.readLine(), "first left");
            // The block survives the first leaver even though the child had no hold of its own.
            EXPECT_EQ(clientRunAtOnce({"X_AxisSensorValue0"}), "X_AxisSensorValue0=4242\n");

            pair.writeLine("");
            if (how == "unload") {
                ASSERT_EQ(pair.readLine(), "second left");
            }
            pair.closeInput();
            EXPECT_EQ(pair.readAll(), "");
            EXPECT_EQ(pair.wait(), how == "kill" && first == "parent" ? 128 + SIGKILL : 0);
            // After both have gone, however they left, the next client starts fresh at once with
            // the initial 1.
            EXPECT_EQ(clientRunAtOnce({"X_AxisSensorValue0"}), "X_AxisSensorValue0=1\n");
        }
    }
}

TEST_F(SharedBlockLifetime, AForkedChildThatExecsHoldsNothing) {
    // In "exec" mode the child replaces itself with another program; "left" means the parent has
    // gone.
    ChildProcess parent({LUMEN_FORKING_CLIENT_PATH, "exec"});
    ASSERT_EQ(parent.readLine(), "ready");
    parent.writeLine("");
    ASSERT_EQ(parent.readLine(), "left");
    // The block must be gone while the exec'd child may still run, so exec drops any hold the fork
    // gave it.
    EXPECT_FALSE(sandbox_.rawBlock().has_value()) << "the exec'd child still holds the block";
    EXPECT_EQ(clientRunAtOnce({"X_AxisSensorValue0"}), "X_AxisSensorValue0=1\n");
    parent.closeInput();
    EXPECT_EQ(parent.readAll(), "");
    EXPECT_EQ(parent.wait(), 0);
}

TEST_F(SharedBlockLifetime, ConcurrentWritersAndReadersSeeNoTornValue) {
    std::vector<std::unique_ptr<ChildProcess>> workers;
    // Four workers with different seeds and 20000 rounds each all start before any is waited on,
    // so they run at the same time on one block.
    for (int seed = 1; seed <= 4; ++seed) {
        workers.push_back(std::make_unique<ChildProcess>(
            std::vector<std::string>{LUMEN_STRESS_CHILD_PATH, std::to_string(seed), "20000"}));
    }
    for (auto& worker : workers) {
        // closeInput before readAll; the report goes into the failure message.
        worker->closeInput();
        const std::string report = worker->readAll();
        EXPECT_EQ(worker->wait(), 0) << report;
    }
}

TEST(SharedBlockInProcess, UnloadingTheLibraryLosesTheValues) {
    LumenSandbox sandbox;
    // Two rounds that both expect 1: the 900 put in the first round must not survive its unload.
    for (const LONG expected : {LONG{1}, LONG{1}}) {
        void* server = ::dlopen(LUMEN_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(server, nullptr) << ::dlerror();
        const auto getClassObject =
            reinterpret_cast<DllGetClassObjectFunction>(::dlsym(server, "DllGetClassObject"));
        IClassFactory* factory = nullptr;
        ASSERT_EQ(
            getClassObject(CLSID_Export, IID_IClassFactory, reinterpret_cast<void**>(&factory)),
            S_OK);
        IExport* object = nullptr;
        ASSERT_EQ(factory->CreateInstance(nullptr, IID_IExport, reinterpret_cast<void**>(&object)),
                  S_OK);
        LONG value = 0;
        EXPECT_EQ(object->get_X_AxisSensorValue0(&value), S_OK);
        EXPECT_EQ(value, expected);
        EXPECT_EQ(object->put_X_AxisSensorValue0(900), S_OK);
        object->Release();
        factory->Release();
        ASSERT_EQ(::dlclose(server), 0);
        // RTLD_NOLOAD returns null only when the library is not loaded, proving dlclose really
        // unloaded it rather than leaving the block alive for that reason.
        EXPECT_EQ(::dlopen(LUMEN_LIBRARY_PATH, RTLD_NOW | RTLD_NOLOAD), nullptr)
            << "the library stayed loaded";
        EXPECT_FALSE(sandbox.rawBlock().has_value());
    }
}

// A child forked by a client shares the client's hold on the block; its leaving must not end
// the block for the client, nor for processes that attach afterwards.
TEST(SharedBlockInProcess, AForkedChildLeavingKeepsTheBlockOfItsParent) {
    // A plain TEST with no fixture, so registration is done here through the loaded library.
    LumenSandbox sandbox;
    void* server = ::dlopen(LUMEN_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(server, nullptr) << ::dlerror();
    const auto registerServer =
        reinterpret_cast<DllRegisterServerFunction>(::dlsym(server, "DllRegisterServer"));
    ASSERT_EQ(registerServer(), S_OK);
    const auto getClassObject =
        reinterpret_cast<DllGetClassObjectFunction>(::dlsym(server, "DllGetClassObject"));
    IClassFactory* factory = nullptr;
    ASSERT_EQ(getClassObject(CLSID_Export, IID_IClassFactory, reinterpret_cast<void**>(&factory)),
              S_OK);
    IExport* object = nullptr;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IExport, reinterpret_cast<void**>(&object)),
              S_OK);
    ASSERT_EQ(object->put_X_AxisSensorValue0(55), S_OK);

    // Flushing before fork keeps buffered output from being written twice, once by each process.
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) std::exit(0);  // runs the library's finalisers, as a forked worker would
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    // The block must still exist and hold the parent's 55 after the child has exited through its
    // finalisers.
    const auto block = sandbox.rawBlock();
    ASSERT_TRUE(block.has_value()) << "the child removed the block its parent still uses";
    EXPECT_EQ((*block)[4], 55);
    std::string output;
    EXPECT_EQ(runProgram({LUMEN_CLIENT_PATH, "X_AxisSensorValue0"}, &output), 0);
    EXPECT_EQ(output, "X_AxisSensorValue0=55\n");

    object->Release();
    factory->Release();
    // The parent's unload is the last hold, so the block goes with it.
    ASSERT_EQ(::dlclose(server), 0);
    EXPECT_FALSE(sandbox.rawBlock().has_value());
}

// Without the block an object would have nowhere to read or write: no class object is handed
// out, while registration still works.
TEST(SharedBlockInProcess, WithoutTheBlockNoClassObjectIsHandedOut) {
    LumenSandbox sandbox;
    ::setenv("LUMEN_SHM_NAME", "/lumen-test/not-a-shared-memory-name", 1);
    void* server = ::dlopen(LUMEN_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(server, nullptr) << ::dlerror();
    const auto registerServer =
        reinterpret_cast<DllRegisterServerFunction>(::dlsym(server, "DllRegisterServer"));
    EXPECT_EQ(registerServer(), S_OK);
    const auto getClassObject =
        reinterpret_cast<DllGetClassObjectFunction>(::dlsym(server, "DllGetClassObject"));
    // A non-null value set before the call, so the check below proves the failing call wrote null
    // into factory.
    void* factory = reinterpret_cast<void*>(1);
    EXPECT_EQ(getClassObject(CLSID_Export, IID_IClassFactory, &factory), E_FAIL);
    EXPECT_EQ(factory, nullptr);
    ASSERT_EQ(::dlclose(server), 0);
}

}  // namespace
