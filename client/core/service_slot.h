/** @file One installed service: what a lower layer calls on a higher one, the do-nothing default it starts with, and the list of every slot by name. */
#pragma once

#include <atomic>
#include <vector>

/**
 * What every slot shares: its name, whether something is installed, and whether its default may
 * be used. Slots list themselves when made; `KZ_SERVICE_SLOT` makes each one while the program
 * starts, so the list is complete before `main`.
 */
class ServiceSlotBase {
public:
    ServiceSlotBase(const ServiceSlotBase&) = delete;
    ServiceSlotBase& operator=(const ServiceSlotBase&) = delete;

    const char* name() const { return name_; }
    virtual bool installed() const = 0;

    /** Says that a call on this slot may reach its default (cleared by `ClearExpectedDefaults`). */
    void expectDefault(bool expected = true) { defaultExpected_.store(expected); }
    bool defaultExpected() const { return defaultExpected_.load(); }

    /** Every slot made so far, in the order they were made. */
    static std::vector<ServiceSlotBase*> All();
    /** The slot of this name; null when there is none. */
    static ServiceSlotBase* Find(const char* name);
    /** Clears every slot's `expectDefault`. */
    static void ClearExpectedDefaults();

    /**
     * Told when a call reaches the default of a slot that nothing installed and whose default was
     * not expected. The running client installs none (the defaults do nothing); the test support
     * installs one that fails the running test. Called from the thread that made the call.
     */
    using DefaultUseReporter = void (*)(const char* slot);
    static void SetDefaultUseReporter(DefaultUseReporter reporter);

protected:
    explicit ServiceSlotBase(const char* name);
    ~ServiceSlotBase() = default;
    /** The default of this slot is about to be used. */
    void defaultUsed() const;

private:
    const char* name_;
    std::atomic<bool> defaultExpected_{false};
};

/**
 * The slot of one service interface. `get` returns the installed service or, when none is, the
 * default (`Default`, a do-nothing implementation). Atomic because the mouse timer thread reads
 * the mouse manager's slot while the main thread may install it.
 */
template <class Service, class Default = Service>
class ServiceSlot final : public ServiceSlotBase {
public:
    explicit ServiceSlot(const char* name) : ServiceSlotBase(name) {}

    /** Installs a service (null: back to the default); returns what was installed before (null: the default). */
    Service* install(Service* service) { return installed_.exchange(service); }
    void reset() { installed_.store(nullptr); }
    /** The installed service, null when the default serves. */
    Service* current() const { return installed_.load(); }
    bool installed() const override { return installed_.load() != nullptr; }

    Service& get()
    {
        if (Service* service = installed_.load(); service != nullptr)
            return *service;
        defaultUsed();
        return fallback_;
    }
    /** The default itself, for an installed service that passes a call on to it. */
    Service& fallback() { return fallback_; }

private:
    Default fallback_;
    std::atomic<Service*> installed_{nullptr};
};

/**
 * Defines `accessor()` returning the slot of `Service` named `name` (the slot is made on first use,
 * so a call during static start-up still finds it), and makes it while the program starts so that
 * it is listed before anything installs it. Use once, in the .cpp of the layer that calls the slot.
 */
#define KZ_SERVICE_SLOT(Service, accessor, name)                                                            \
    ServiceSlot<Service>& accessor()                                                                        \
    {                                                                                                       \
        static ServiceSlot<Service> slot(name);                                                             \
        return slot;                                                                                        \
    }                                                                                                       \
    namespace {                                                                                             \
    [[maybe_unused]] const bool accessor##Listed = (accessor(), true);                                      \
    }
