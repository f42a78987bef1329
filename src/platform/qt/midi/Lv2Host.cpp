/*
 * Hosts LV2 instruments: lilv finds and instantiates them, one instance for each URI, their sound
 * is mixed into one stereo stream, and suil embeds their own windows. MIDI events and atoms from a
 * window wait in queues of the instance until the next block, when Run writes them into the
 * plug-in's first atom input; what the plug-in sends back is queued for TakeOutput and for the
 * open window. The audio driver's callback drives this through Render. TImpl::Lock guards the list
 * of instances and their runs, EventsLock the queues of one instance; where both are held, Lock is
 * taken first.
 */
#include "platform/qt/midi/Lv2Host.h"

#include "platform/qt/midi/FluidLibrary.h"

#include <fluidsynth.h>
#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>
#include <lv2/core/lv2.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/midi/midi.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>
#include <suil/suil.h>

#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>

namespace {

// The length of every audio buffer in frames, and so the longest run a plug-in may be given;
// Render splits longer requests.
constexpr int BlockFrames = 512;
// Bytes in the buffer of one atom port, the atom's own header included.
constexpr size_t AtomCapacity = 8192;

// One loaded plug-in: its instance, its port buffers and the events waiting
// for its next run.
struct TInstance {
    const LilvPlugin* Plugin = nullptr;
    LilvInstance* Instance = nullptr;
    std::vector<std::vector<float>> Audio; // output buffers, by output number
    // Audio inputs and ports of other kinds: connected because a plug-in needs a buffer on them,
    // filled with zeros once and not read by the host.
    std::vector<std::vector<float>> Scratch;
    // Indexed by port number, so ports of other kinds leave an unused slot. The plug-in holds
    // pointers into it, so it must not be resized after Load.
    std::vector<float> Controls;
    std::vector<std::vector<uint64_t>> AtomInStore, AtomOutStore; // atom sequences, 64-bit aligned
    // Port numbers in step with the stores: AtomOutPorts[k] is the port whose buffer is
    // AtomOutStore[k].
    std::vector<uint32_t> AtomInPorts, AtomOutPorts;
    // Guards Events, UiAtoms, Reports and Output, which are shared between the rendering side and
    // the callers. Responses is used without it.
    std::mutex EventsLock;
    std::vector<std::array<uint8_t, 3>> Events;
    // The worker: work scheduled in a run is done at once, its responses
    // delivered after the run.
    LV2_Worker_Schedule Schedule{};
    // Points at this object's own Schedule, so an instance must stay at the address where it was
    // made; the map therefore holds pointers to instances.
    LV2_Feature ScheduleFeature{LV2_WORKER__schedule, &Schedule};
    const LV2_Worker_Interface* Worker = nullptr;
    std::vector<std::vector<uint8_t>> Responses;
    // The plug-in's own interface: atoms it sends to the plug-in, and what
    // the plug-in reports on its atom outputs while it is open (port, atom).
    std::vector<std::vector<uint8_t>> UiAtoms;
    // Atomic because the view sets it without a lock while a run may be reading it.
    std::atomic<bool> ViewOpen{false};
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> Reports;
    // Short MIDI messages the plug-in sent on its atom outputs, for the main output.
    std::vector<std::array<uint8_t, 3>> Output;
};

// Copies the bytes, since the response is delivered only after the run, when the plug-in's buffer
// may be gone.
LV2_Worker_Status Respond(LV2_Worker_Respond_Handle Handle, uint32_t Size, const void* Data)
{
    auto* bytes = static_cast<const uint8_t*>(Data);
    static_cast<TInstance*>(Handle)->Responses.emplace_back(bytes, bytes + Size);
    return LV2_WORKER_SUCCESS;
}

// Calls the plug-in's work function directly, inside the call that scheduled it, so long work
// holds up the block being rendered. Worker is still null while the plug-in is being instantiated,
// so work scheduled that early is refused.
LV2_Worker_Status ScheduleWork(LV2_Worker_Schedule_Handle Handle, uint32_t Size, const void* Data)
{
    auto* i = static_cast<TInstance*>(Handle);
    if (!i->Worker || !i->Worker->work) return LV2_WORKER_ERR_UNKNOWN;
    return i->Worker->work(lilv_instance_get_handle(i->Instance), Respond, i, Size, Data);
}

} // namespace

struct TLv2Host::TImpl {
    double Rate = 44100;
    LilvWorld* World = nullptr;
    // The installed bundles are read at the first question about plug-ins, not
    // at the start of the program: reading them takes tens of milliseconds even
    // where no plug-in but LV2's own description bundles is installed.
    std::once_flag BundlesRead;
    const LilvPlugins* Plugins()
    {
        std::call_once(BundlesRead, [this] { lilv_world_load_all(World); });
        return lilv_world_get_all_plugins(World);
    }
    // Separate from Lock because URIs are also mapped during a run, when Render already holds
    // Lock; taking the same mutex twice would deadlock.
    std::mutex UridLock;
    std::map<std::string, LV2_URID> Urids;
    LV2_URID_Map Map{};
    LV2_Feature MapFeature{LV2_URID__map, &Map};
    LV2_URID_Unmap Unmap{};
    LV2_Feature UnmapFeature{LV2_URID__unmap, &Unmap};
    std::mutex Lock; // the instances' list and their runs
    // A URI that failed to load stays here with handle 0.
    std::map<std::string, intptr_t> ByUri;
    std::map<intptr_t, std::unique_ptr<TInstance>> Instances;
    // Starts at 1, as 0 stands for no plug-in.
    intptr_t Next = 1;
    std::string AudioName;
    fluid_settings_t* Settings = nullptr;
    fluid_audio_driver_t* Driver = nullptr;

    // Numbers are given in order of first use, from 1, because LV2 reserves 0 for no URID. The
    // size can serve as a counter only because entries are never removed: the first URI gets 1,
    // the second 2, and a repeated one its old number.
    static LV2_URID MapUri(LV2_URID_Map_Handle Handle, const char* Uri)
    {
        auto* self = static_cast<TImpl*>(Handle);
        std::lock_guard<std::mutex> lock(self->UridLock);
        auto found = self->Urids.find(Uri);
        if (found != self->Urids.end()) return found->second;
        const auto id = static_cast<LV2_URID>(self->Urids.size() + 1);
        self->Urids.emplace(Uri, id);
        return id;
    }
    // The returned pointer outlives the lock: map nodes do not move when others are added, and
    // none is erased before the host goes. An unknown number gives null.
    static const char* UnmapUri(LV2_URID_Unmap_Handle Handle, LV2_URID Urid)
    {
        auto* self = static_cast<TImpl*>(Handle);
        std::lock_guard<std::mutex> lock(self->UridLock);
        for (const auto& [uri, id] : self->Urids)
            if (id == Urid) return uri.c_str();
        return nullptr;
    }
    LV2_URID Urid(const char* Uri) { return MapUri(this, Uri); }

    std::unique_ptr<TInstance> Load(const std::string& Uri);
    // The caller holds Lock, and Frames must not exceed BlockFrames.
    void Run(TInstance& I, int Frames);
};

namespace {

// FluidSynth calls this for each stretch of sound it needs. With fewer than two output buffers
// there is no stereo pair to fill, so nothing is rendered.
int AudioCallback(void* Data, int Frames, int, float*[], int Outputs, float* Out[])
{
    if (Outputs < 2) return FLUID_OK;
    static_cast<TLv2Host*>(Data)->Render(Out[0], Out[1], Frames);
    return FLUID_OK;
}

} // namespace

// Prepares the URID features and an empty lilv world. No bundle is read and no sound output opened
// until a plug-in is asked for.
TLv2Host::TLv2Host(const std::string& Audio, double SampleRate) : FImpl(std::make_unique<TImpl>())
{
    FImpl->Rate = SampleRate;
    FImpl->Map.handle = FImpl.get();
    FImpl->Map.map = &TImpl::MapUri;
    FImpl->Unmap.handle = FImpl.get();
    FImpl->Unmap.unmap = &TImpl::UnmapUri;
    FImpl->World = lilv_world_new();
    FImpl->AudioName = Audio;
}

// Settings doubles as the mark of an earlier attempt: once it is set, later calls return at once,
// even if no driver could be made. The driver gets the same rate the plug-ins are instantiated
// with; a different one would shift their pitch.
void TLv2Host::StartAudio()
{
    if (FImpl->AudioName == "none" || FImpl->Settings) return;
    const TFluid* fluid = FluidLibrary();
    if (!fluid) return;
    FImpl->Settings = fluid->new_settings();
    if (!FImpl->Settings) return;
    fluid->settings_setnum(FImpl->Settings, "synth.sample-rate", FImpl->Rate);
    if (!FImpl->AudioName.empty()) fluid->settings_setstr(FImpl->Settings, "audio.driver", FImpl->AudioName.c_str());
    // Without a sound output the plug-ins are simply not heard.
    FImpl->Driver = fluid->new_audio_driver2(FImpl->Settings, AudioCallback, this);
}

// The driver must go first, because its callback renders from the instances freed below. The lilv
// world goes last, since the instances' plug-in descriptions belong to it.
TLv2Host::~TLv2Host()
{
    // Made only once FluidSynth is loaded.
    if (FImpl->Driver) FluidLibrary()->delete_audio_driver(FImpl->Driver);
    if (FImpl->Settings) FluidLibrary()->delete_settings(FImpl->Settings);
    for (auto& [handle, instance] : FImpl->Instances) {
        lilv_instance_deactivate(instance->Instance);
        lilv_instance_free(instance->Instance);
    }
    FImpl->Instances.clear();
    lilv_world_free(FImpl->World);
}

// Goes through every installed plug-in and keeps those with the instrument class among their
// types. A plug-in without a name is still listed by its URI.
std::vector<TPluginHost::TInstrument> TLv2Host::Instruments()
{
    std::vector<TInstrument> found;
    LilvNode* type = lilv_new_uri(FImpl->World, LILV_NS_RDF "type");
    LilvNode* instrumentClass = lilv_new_uri(FImpl->World, LV2_CORE__InstrumentPlugin);
    const LilvPlugins* plugins = FImpl->Plugins();
    LILV_FOREACH(plugins, i, plugins)
    {
        const LilvPlugin* plugin = lilv_plugins_get(plugins, i);
        // A plug-in may name several classes; one of them makes it an instrument.
        LilvNodes* kinds = lilv_plugin_get_value(plugin, type);
        bool instrument = false;
        LILV_FOREACH(nodes, k, kinds)
        if (lilv_node_equals(lilv_nodes_get(kinds, k), instrumentClass)) instrument = true;
        lilv_nodes_free(kinds);
        if (!instrument) continue;
        TInstrument entry;
        // The URI node belongs to the plug-in and is not freed here, while the name node below is
        // the caller's to free.
        entry.Uri = lilv_node_as_uri(lilv_plugin_get_uri(plugin));
        if (LilvNode* name = lilv_plugin_get_name(plugin)) {
            entry.Name = lilv_node_as_string(name);
            lilv_node_free(name);
        }
        found.push_back(std::move(entry));
    }
    lilv_node_free(type);
    lilv_node_free(instrumentClass);
    return found;
}

std::vector<std::string> TLv2Host::InstrumentUris()
{
    std::vector<std::string> uris;
    for (TInstrument& i : Instruments()) uris.push_back(std::move(i.Uri));
    return uris;
}

// Sorts the ports by kind and gives each one a buffer, then instantiates, connects and activates
// the plug-in. Returns null for an unknown URI, for a plug-in without an atom input or an audio
// output, and when instantiation fails. The port check comes before the library is opened, so an
// unsuitable plug-in runs no code.
std::unique_ptr<TInstance> TLv2Host::TImpl::Load(const std::string& Uri)
{
    LilvNode* uri = lilv_new_uri(World, Uri.c_str());
    const LilvPlugin* plugin = lilv_plugins_get_by_uri(Plugins(), uri);
    lilv_node_free(uri);
    if (!plugin) return nullptr;
    LilvNode* audioPort = lilv_new_uri(World, LV2_CORE__AudioPort);
    LilvNode* controlPort = lilv_new_uri(World, LV2_CORE__ControlPort);
    LilvNode* inputPort = lilv_new_uri(World, LV2_CORE__InputPort);
    LilvNode* atomPort = lilv_new_uri(World, LV2_ATOM__AtomPort);
    auto result = std::make_unique<TInstance>();
    TInstance& r = *result;
    r.Plugin = plugin;
    const uint32_t ports = lilv_plugin_get_num_ports(plugin);
    r.Controls.assign(ports, 0.0f);
    bool usable = true;
    struct TConnect {
        uint32_t Port;
        void* Buffer;
    };
    std::vector<TConnect> connects;
    std::vector<float> defaults(ports, 0.0f);
    lilv_plugin_get_port_ranges_float(plugin, nullptr, nullptr, defaults.data());
    // Each port adds at most one buffer to a list, so with this room reserved the lists do not
    // reallocate while connects collects pointers to their buffers.
    r.Audio.reserve(ports);
    r.Scratch.reserve(ports);
    r.AtomInStore.reserve(ports);
    r.AtomOutStore.reserve(ports);
    for (uint32_t p = 0; p < ports; ++p) {
        const LilvPort* port = lilv_plugin_get_port_by_index(plugin, p);
        const bool input = lilv_port_is_a(plugin, port, inputPort);
        if (lilv_port_is_a(plugin, port, controlPort)) {
            // lilv reports a missing default as NaN, which would otherwise reach the plug-in as a
            // control value.
            r.Controls[p] = std::isnan(defaults[p]) ? 0.0f : defaults[p];
            connects.push_back({p, &r.Controls[p]});
        } else if (lilv_port_is_a(plugin, port, audioPort)) {
            auto& buffers = input ? r.Scratch : r.Audio;
            buffers.emplace_back(BlockFrames, 0.0f);
            connects.push_back({p, buffers.back().data()});
        } else if (lilv_port_is_a(plugin, port, atomPort)) {
            auto& store = input ? r.AtomInStore : r.AtomOutStore;
            // Counted in 64-bit words: 8192 / 8 = 1024.
            store.emplace_back(AtomCapacity / sizeof(uint64_t), 0);
            (input ? r.AtomInPorts : r.AtomOutPorts).push_back(p);
            connects.push_back({p, store.back().data()});
        } else {
            // CV and other ports get a silent buffer of their own.
            r.Scratch.emplace_back(BlockFrames, 0.0f);
            connects.push_back({p, r.Scratch.back().data()});
        }
    }
    // An instrument takes MIDI in and gives sound out.
    if (r.AtomInPorts.empty() || r.Audio.empty()) usable = false;
    lilv_node_free(audioPort);
    lilv_node_free(controlPort);
    lilv_node_free(inputPort);
    lilv_node_free(atomPort);
    if (!usable) return nullptr;
    // The library stays loaded for the process: plug-ins may leave threads
    // or handlers behind that unloading would break.
    if (char* path = lilv_file_uri_parse(lilv_node_as_uri(lilv_plugin_get_library_uri(plugin)), nullptr)) {
        dlopen(path, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        lilv_free(path);
    }
    r.Schedule.handle = &r;
    r.Schedule.schedule_work = ScheduleWork;
    const LV2_Feature* features[] = {&MapFeature, &UnmapFeature, &r.ScheduleFeature, nullptr};
    r.Instance = lilv_plugin_instantiate(plugin, Rate, features);
    if (!r.Instance) return nullptr;
    // Null when the plug-in has no worker; ScheduleWork then refuses work and Run skips the
    // responses.
    r.Worker =
        static_cast<const LV2_Worker_Interface*>(lilv_instance_get_extension_data(r.Instance, LV2_WORKER__interface));
    // Every port is connected before activation, so the first run finds no port without a buffer.
    for (const TConnect& c : connects) lilv_instance_connect_port(r.Instance, c.Port, c.Buffer);
    lilv_instance_activate(r.Instance);
    return result;
}

// Returns the handle for a URI, loading the plug-in at the first request; later requests share
// that instance. Loading happens under Lock, so rendering waits meanwhile. The result is 0 when
// the plug-in cannot be loaded.
intptr_t TLv2Host::Handle(const std::string& Uri)
{
    intptr_t handle = 0;
    {
        std::lock_guard<std::mutex> lock(FImpl->Lock);
        auto found = FImpl->ByUri.find(Uri);
        if (found != FImpl->ByUri.end()) return found->second;
        std::unique_ptr<TInstance> instance = FImpl->Load(Uri);
        // A plug-in that cannot be loaded is not tried again.
        handle = instance ? FImpl->Next++ : 0;
        FImpl->ByUri[Uri] = handle;
        if (instance) FImpl->Instances[handle] = std::move(instance);
    }
    // The sound output opens with the first plug-in (its callback takes the lock).
    if (handle) StartAudio();
    return handle;
}

// Queues one message for the next run. False means the handle is unknown; when 4096 messages are
// waiting, a further one is dropped and the result is still true.
bool TLv2Host::ProcessEvent(intptr_t Handle, uint8_t Status, uint8_t Data1, uint8_t Data2)
{
    std::lock_guard<std::mutex> lock(FImpl->Lock);
    auto found = FImpl->Instances.find(Handle);
    if (found == FImpl->Instances.end()) return false;
    std::lock_guard<std::mutex> events(found->second->EventsLock);
    // Nothing renders without a sound output: the queue stays bounded.
    if (found->second->Events.size() < 4096) found->second->Events.push_back({Status, Data1, Data2});
    return true;
}

// The swap empties the queue, so each message is handed out once. An unknown handle gives an empty
// list.
std::vector<std::array<uint8_t, 3>> TLv2Host::TakeOutput(intptr_t Handle)
{
    std::vector<std::array<uint8_t, 3>> output;
    std::lock_guard<std::mutex> lock(FImpl->Lock);
    auto found = FImpl->Instances.find(Handle);
    if (found == FImpl->Instances.end()) return output;
    std::lock_guard<std::mutex> events(found->second->EventsLock);
    output.swap(found->second->Output);
    return output;
}

// Runs one block in four steps: write the waiting events into the atom inputs, offer the atom
// outputs as free space, run the plug-in, then collect its output and deliver the worker's
// responses.
void TLv2Host::TImpl::Run(TInstance& I, int Frames)
{
    const LV2_URID sequence = Urid(LV2_ATOM__Sequence), chunk = Urid(LV2_ATOM__Chunk), midi = Urid(LV2_MIDI__MidiEvent);
    std::vector<std::array<uint8_t, 3>> events;
    std::vector<std::vector<uint8_t>> uiAtoms;
    {
        std::lock_guard<std::mutex> lock(I.EventsLock);
        // Swapping takes everything at once, so the lock is free again before the plug-in runs and
        // senders do not wait for the block.
        events.swap(I.Events);
        uiAtoms.swap(I.UiAtoms);
    }
    for (size_t k = 0; k < I.AtomInStore.size(); ++k) {
        auto* seq = reinterpret_cast<LV2_Atom_Sequence*>(I.AtomInStore[k].data());
        seq->atom.type = sequence;
        // An empty sequence: an atom's size leaves out its own header but counts the sequence
        // body's unit and pad, 8 bytes together.
        seq->atom.size = sizeof(LV2_Atom_Sequence_Body);
        seq->body.unit = 0;
        seq->body.pad = 0;
        // Every event at the block's start, in the order sent.
        for (const auto& e : k == 0 ? events : std::vector<std::array<uint8_t, 3>>{}) {
            // Program change and channel pressure carry one data byte, the other channel messages
            // two.
            const uint32_t length = (e[0] & 0xF0) == 0xC0 || (e[0] & 0xF0) == 0xD0 ? 2 : 3;
            const uint32_t total = sizeof(LV2_Atom_Event) + length;
            if (sizeof(LV2_Atom) + seq->atom.size + lv2_atom_pad_size(total) > AtomCapacity) break;
            // Events start on 8-byte boundaries, while the size ends at the last event's true end.
            // A note-on takes 16 + 3 = 19 bytes: the first lies at offset 8 and brings the size to
            // 27, the next starts at 32 and brings it to 51.
            auto* ev = reinterpret_cast<LV2_Atom_Event*>(reinterpret_cast<uint8_t*>(&seq->body) +
                                                         lv2_atom_pad_size(seq->atom.size));
            ev->time.frames = 0;
            ev->body.type = midi;
            ev->body.size = length;
            std::memcpy(ev + 1, e.data(), length);
            seq->atom.size = lv2_atom_pad_size(seq->atom.size) + total;
        }
        // Then what the plug-in's interface sent, on the first atom input.
        for (const auto& a : k == 0 ? uiAtoms : std::vector<std::vector<uint8_t>>{}) {
            // These atoms carry their own header, so only the time stamp is added: a float atom of
            // 8 + 4 bytes makes an event of 20.
            const auto total = static_cast<uint32_t>(sizeof(LV2_Atom_Event::time) + a.size());
            if (sizeof(LV2_Atom) + lv2_atom_pad_size(seq->atom.size) + lv2_atom_pad_size(total) > AtomCapacity) break;
            auto* ev = reinterpret_cast<LV2_Atom_Event*>(reinterpret_cast<uint8_t*>(&seq->body) +
                                                         lv2_atom_pad_size(seq->atom.size));
            ev->time.frames = 0;
            std::memcpy(&ev->body, a.data(), a.size());
            seq->atom.size = lv2_atom_pad_size(seq->atom.size) + total;
        }
    }
    for (auto& store : I.AtomOutStore) {
        auto* out = reinterpret_cast<LV2_Atom*>(store.data());
        out->type = chunk;
        // By LV2 convention a chunk of this size tells the plug-in how much it may write, here
        // 8192 - 8 = 8184 bytes. The plug-in overwrites the header, so it is set again before
        // every run.
        out->size = static_cast<uint32_t>(AtomCapacity - sizeof(LV2_Atom));
    }
    lilv_instance_run(I.Instance, static_cast<uint32_t>(Frames));
    {
        std::lock_guard<std::mutex> lock(I.EventsLock);
        for (size_t k = 0; k < I.AtomOutStore.size(); ++k) {
            const auto* seq = reinterpret_cast<const LV2_Atom_Sequence*>(I.AtomOutStore[k].data());
            // A buffer that is still a chunk was not written as a sequence, and a size beyond the
            // buffer would lead the loop past its end.
            if (seq->atom.type != sequence || seq->atom.size > AtomCapacity - sizeof(LV2_Atom)) continue;
            LV2_ATOM_SEQUENCE_FOREACH(seq, ev)
            {
                // The message follows directly after the event header. Bytes it lacks are passed
                // on as 0: C5 07 becomes C5 07 00.
                const auto* body = reinterpret_cast<const uint8_t*>(ev + 1);
                // Short messages go on to the main output; system messages stay with the plug-in.
                if (ev->body.type == midi && ev->body.size >= 1 && ev->body.size <= 3 && (body[0] & 0x80) &&
                    body[0] < 0xF0 && I.Output.size() < 4096)
                    I.Output.push_back(
                        {body[0], ev->body.size > 1 ? body[1] : uint8_t{0}, ev->body.size > 2 ? body[2] : uint8_t{0}});
                if (!I.ViewOpen || I.Reports.size() >= 256) continue; // an interface that does not read stays bounded
                const auto* bytes = reinterpret_cast<const uint8_t*>(&ev->body);
                // The copy includes the atom's header, because the interface expects whole atoms.
                I.Reports.emplace_back(I.AtomOutPorts[k],
                                       std::vector<uint8_t>(bytes, bytes + sizeof(LV2_Atom) + ev->body.size));
            }
        }
    }
    if (I.Worker) {
        std::vector<std::vector<uint8_t>> responses;
        // Emptied before delivery, so that work scheduled from work_response adds to a fresh list,
        // which is delivered after the next run.
        responses.swap(I.Responses);
        LV2_Handle handle = lilv_instance_get_handle(I.Instance);
        for (const auto& r : responses)
            if (I.Worker->work_response) I.Worker->work_response(handle, static_cast<uint32_t>(r.size()), r.data());
        if (I.Worker->end_run) I.Worker->end_run(handle);
    }
}

// Adds up all instances block by block; 1200 frames are run as 512, 512 and 176. Lock is held
// throughout, so no instance is added in the middle. The sum is not limited to the range -1 to 1.
void TLv2Host::Render(float* Left, float* Right, int Frames)
{
    std::fill(Left, Left + Frames, 0.0f);
    std::fill(Right, Right + Frames, 0.0f);
    std::lock_guard<std::mutex> lock(FImpl->Lock);
    for (int done = 0; done < Frames;) {
        const int block = std::min(BlockFrames, Frames - done);
        for (auto& [handle, instance] : FImpl->Instances) {
            FImpl->Run(*instance, block);
            const std::vector<float>& left = instance->Audio.front();
            // A plug-in with a single output is heard on both sides. Load refuses those without
            // one, so front() exists.
            const std::vector<float>& right = instance->Audio.size() > 1 ? instance->Audio[1] : left;
            for (int k = 0; k < block; ++k) {
                Left[done + k] += left[static_cast<size_t>(k)];
                Right[done + k] += right[static_cast<size_t>(k)];
            }
        }
        done += block;
    }
}

namespace {

// A plug-in's interface through suil, embedded in the parent X11 window.
class TLv2View : public TPluginView {
public:
    TLv2View(LilvWorld* World, TInstance& Instance, LV2_URID EventTransfer, std::mutex& RunLock)
        : FWorld(World),
          FInstance(Instance),
          FEventTransfer(EventTransfer),
          FRunLock(RunLock)
    {
    }
    // ViewOpen is cleared first so that later runs report nothing. A run already past that check
    // holds EventsLock while it adds, so clearing the reports under the same lock at the end
    // removes those too. The interface is freed before the suil host it was made with.
    ~TLv2View() override
    {
        FInstance.ViewOpen = false;
        if (FUi) suil_instance_free(FUi);
        if (FHost) suil_host_free(FHost);
        std::lock_guard<std::mutex> lock(FInstance.EventsLock);
        FInstance.Reports.clear();
    }
    int Width() const override { return FWidth; }
    int Height() const override { return FHeight; }
    // Hands the collected reports to the interface and lets it do its own work. The lock is
    // released first, because the interface may answer with PortWrite, which takes it again. False
    // means the interface says it has been closed; one without an idle function always gives true.
    bool Idle() override
    {
        std::vector<std::pair<uint32_t, std::vector<uint8_t>>> reports;
        {
            std::lock_guard<std::mutex> lock(FInstance.EventsLock);
            reports.swap(FInstance.Reports);
        }
        for (const auto& [port, atom] : reports)
            suil_instance_port_event(FUi, port, static_cast<uint32_t>(atom.size()), FEventTransfer, atom.data());
        if (!FIdle || !FIdle->idle) return true;
        return FIdle->idle(suil_instance_get_handle(FUi)) == 0;
    }

    // Creates the interface inside the Parent window and brings it up to date. On failure it
    // returns false with the reason in Why, and the destructor frees what was made.
    bool Open(const LilvUI* Ui, const LilvNode* UiType, uintptr_t Parent, const LV2_Feature& Map,
              const LV2_Feature& Unmap, std::string& Why)
    {
        FHost = suil_host_new(PortWrite, PortIndex, nullptr, nullptr);
        FParentFeature = {LV2_UI__parent, reinterpret_cast<void*>(Parent)};
        // Gives the interface the plug-in's own instance handle, for those that reach into the
        // plug-in directly.
        FInstanceFeature = {LV2_INSTANCE_ACCESS_URI, lilv_instance_get_handle(FInstance.Instance)};
        // The interface calls this to announce its size, which is only noted for Width and Height;
        // both stay 0 until then.
        FResize = {this, [](LV2UI_Feature_Handle Handle, int Width, int Height) {
                       static_cast<TLv2View*>(Handle)->FWidth = Width;
                       static_cast<TLv2View*>(Handle)->FHeight = Height;
                       return 0;
                   }};
        FResizeFeature = {LV2_UI__resize, &FResize};
        const LV2_Feature* features[] = {&Map,          &Unmap,          &FParentFeature, &FInstanceFeature,
                                         &FIdleFeature, &FResizeFeature, nullptr};
        char* bundle = lilv_file_uri_parse(lilv_node_as_uri(lilv_ui_get_bundle_uri(Ui)), nullptr);
        char* binary = lilv_file_uri_parse(lilv_node_as_uri(lilv_ui_get_binary_uri(Ui)), nullptr);
        if (FHost && bundle && binary)
            FUi = suil_instance_new(FHost, this, LV2_UI__X11UI, lilv_node_as_uri(lilv_plugin_get_uri(FInstance.Plugin)),
                                    lilv_node_as_uri(lilv_ui_get_uri(Ui)), lilv_node_as_uri(UiType), bundle, binary,
                                    features);
        lilv_free(bundle);
        lilv_free(binary);
        if (!FUi) {
            Why = "The plug-in's window could not be opened.";
            return false;
        }
        FIdle = static_cast<const LV2UI_Idle_Interface*>(suil_instance_extension_data(FUi, LV2_UI__idleInterface));
        // The interface starts from the plug-in's present control values.
        const uint32_t ports = lilv_plugin_get_num_ports(FInstance.Plugin);
        // Protocol 0 means a plain float, which suits control ports alone, so all other ports are
        // passed over.
        for (uint32_t p = 0; p < ports && p < FInstance.Controls.size(); ++p) {
            LilvNode* control = lilv_new_uri(FWorld, LV2_CORE__ControlPort);
            const bool isControl =
                lilv_port_is_a(FInstance.Plugin, lilv_plugin_get_port_by_index(FInstance.Plugin, p), control);
            lilv_node_free(control);
            if (isControl) suil_instance_port_event(FUi, p, sizeof(float), 0, &FInstance.Controls[p]);
        }
        // Set only once the interface exists, so no reports pile up for one that failed to open.
        FInstance.ViewOpen = true;
        return true;
    }

private:
    // Receives what the interface writes to a port. A control value is stored under the run lock,
    // so it does not change in the middle of a block; an atom is queued for the next run, up to
    // 4096 bytes each and 256 waiting. Anything else is ignored.
    static void PortWrite(SuilController Controller, uint32_t Port, uint32_t Size, uint32_t Protocol,
                          const void* Buffer)
    {
        auto* self = static_cast<TLv2View*>(Controller);
        TInstance& i = self->FInstance;
        if (Protocol == 0 && Size == sizeof(float) && Port < i.Controls.size()) {
            std::lock_guard<std::mutex> lock(self->FRunLock);
            std::memcpy(&i.Controls[Port], Buffer, sizeof(float));
        } else if (Protocol == self->FEventTransfer && Size >= sizeof(LV2_Atom) && Size <= AtomCapacity / 2) {
            const auto* bytes = static_cast<const uint8_t*>(Buffer);
            std::lock_guard<std::mutex> lock(i.EventsLock);
            if (i.UiAtoms.size() < 256) i.UiAtoms.emplace_back(bytes, bytes + Size);
        }
    }
    // Translates a port's symbol into its number for interfaces that know ports by name; an
    // unknown symbol gives LV2UI_INVALID_PORT_INDEX.
    static uint32_t PortIndex(SuilController Controller, const char* Symbol)
    {
        auto* self = static_cast<TLv2View*>(Controller);
        const LilvPlugin* plugin = self->FInstance.Plugin;
        LilvNode* symbol = lilv_new_string(self->FWorld, Symbol);
        const LilvPort* port = lilv_plugin_get_port_by_symbol(plugin, symbol);
        lilv_node_free(symbol);
        return port ? lilv_port_get_index(plugin, port) : LV2UI_INVALID_PORT_INDEX;
    }

    // The world, the instance and the run lock are borrowed from the host, so a view must be
    // destroyed before it.
    LilvWorld* FWorld;
    TInstance& FInstance;
    LV2_URID FEventTransfer;
    std::mutex& FRunLock;
    SuilHost* FHost = nullptr;
    SuilInstance* FUi = nullptr;
    const LV2UI_Idle_Interface* FIdle = nullptr;
    // Members rather than locals of Open, because the interface may keep the pointers for as long
    // as it lives.
    LV2_Feature FParentFeature{}, FInstanceFeature{}, FResizeFeature{};
    LV2_Feature FIdleFeature{LV2_UI__idleInterface, nullptr};
    LV2UI_Resize FResize{};
    int FWidth = 0, FHeight = 0;
};

} // namespace

// Opens the plug-in's own window inside Parent, or returns null with the reason in Why. Lock is
// held only for the lookup, since an interface may write control values while it opens and
// PortWrite takes the same lock. The pointer stays good without it, as instances are removed only
// when the host is destroyed.
std::unique_ptr<TPluginView> TLv2Host::OpenView(intptr_t Handle, uintptr_t Parent, std::string& Why)
{
    TInstance* instance = nullptr;
    {
        std::lock_guard<std::mutex> lock(FImpl->Lock);
        auto found = FImpl->Instances.find(Handle);
        if (found != FImpl->Instances.end()) instance = found->second.get();
    }
    if (!instance) {
        Why = "The plug-in is not loaded.";
        return nullptr;
    }
    if (instance->ViewOpen) {
        Why = "The plug-in's window is open already.";
        return nullptr;
    }
    LilvUIs* uis = lilv_plugin_get_uis(instance->Plugin);
    LilvNode* x11 = lilv_new_uri(FImpl->World, LV2_UI__X11UI);
    const LilvUI* chosen = nullptr;
    const LilvNode* chosenType = nullptr;
    LILV_FOREACH(uis, u, uis)
    {
        const LilvUI* ui = lilv_uis_get(uis, u);
        const LilvNode* type = nullptr;
        // Takes the first interface that suil can place in an X11 window; type receives the kind
        // of interface it is.
        if (lilv_ui_is_supported(ui, suil_ui_supported, x11, &type) > 0) {
            chosen = ui;
            chosenType = type;
            break;
        }
    }
    std::unique_ptr<TPluginView> result;
    if (!chosen) {
        Why = "This plug-in has no window of its own that can be shown here.";
    } else {
        auto view =
            std::make_unique<TLv2View>(FImpl->World, *instance, FImpl->Urid(LV2_ATOM__eventTransfer), FImpl->Lock);
        if (view->Open(chosen, chosenType, Parent, FImpl->MapFeature, FImpl->UnmapFeature, Why))
            result = std::move(view);
    }
    lilv_node_free(x11);
    // Freed only after Open, because chosen and chosenType point into this list.
    lilv_uis_free(uis);
    return result;
}
