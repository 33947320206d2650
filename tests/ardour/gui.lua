-- The user preset and automation recipes in Ardour's GUI, one step at a time. Run through run.sh
-- (mode "gui"), which drives the GUI with gui.sh.
--
-- ardour7-lua gui.lua <work-dir> <tests-dir>
--   Builds the session: "Test" and "Reference" for the user preset, "Programs" to read each
--   program's values from; for each automated case (below) a Lantern track with a lane on its
--   cutoff and an ACE Compressor track with a lane on its release; for Play, Touch and Latch a
--   Lantern track whose lane holds its filter model between steps.
-- In the GUI's scripting window, with the globals lantern_work and lantern_tests set:
--   Runs the step named in <work-dir>/step (see gui.sh), on the GUI thread as the preset box
--   would, and appends what it reads to <work-dir>/gui.log, ending with "STEP <name> done".

local in_gui = create_session == nil
local work = in_gui and lantern_work or arg[1]
local tests = in_gui and lantern_tests or arg[2]

local function include (path)
	local f = assert (io.open (path))
	local text = f:read ("a")
	f:close ()
	return load (text, "@" .. path) ()
end

-- The GUI's interpreter reaches the engine through the session only.
if in_gui and AudioEngine == nil then AudioEngine = Session:engine () end
local T = include (tests .. "/common.lua")
local rate = 48000
-- The automated cases, each a Lantern and an ACE Compressor track whose lane is in `mode`: a
-- "flat" lane holds C's value throughout, an "empty" one holds nothing, so that a Write pass leaves
-- it at what it wrote. B is chosen while the transport rolls, except in the case without a choice,
-- which shows what Ardour's transport alone does to each plug-in's preset mark.
local cases = {
	{ name = "Write", mode = "Write", lane = "flat", choose = true },
	{ name = "Touch", mode = "Touch", lane = "flat", choose = true },
	{ name = "Latch", mode = "Latch", lane = "flat", choose = true },
	{ name = "Play", mode = "Play", lane = "flat", choose = true },
	{ name = "Write empty", mode = "Write", lane = "empty", choose = true },
	{ name = "Write idle", mode = "Write", lane = "empty", choose = false },
}
local step_modes = { "Play", "Touch", "Latch" }
-- Programs A (chosen first), B (chosen on the lane) and C (the lane's value); ACE presets likewise.
local programs = { A = 40, B = 117, C = 92 }
local ace = { A = { "urn:ardour:a-comp#preset001", 80 }, B = { "urn:ardour:a-comp#preset002", 10 },
              C = { "urn:ardour:a-comp#preset003", 400 } }

local control_index, lane, events, same_events = T.control_index, T.lane, T.events, T.same_events

if not in_gui then
	T.fatal (create_session (work .. "/session", "lantern", rate), "create session")
	T.add_lantern ("Test", true)
	T.add_lantern ("Reference", false)
	-- Tells what Ardour holds for each program, leaving the reference alone.
	T.add_lantern ("Programs", false)
	-- Each instance on A.
	local function fill (al, value)
		al:add (Temporal.timepos_t (0), value, false, false)
		al:add (Temporal.timepos_t (120 * rate), value, false, false)
	end
	for _, case in ipairs (cases) do
		local inst = T.add_lantern ("Lantern " .. case.name, false)
		T.choose (inst, inst.programs[programs.C])
		local index = control_index (inst.plugin, "cutoff")
		local c = ARDOUR.LuaAPI.get_processor_param (inst.proc, index, false)
		T.choose (inst, inst.programs[programs.A])
		local ac, al = lane (inst.proc, index)
		if case.lane == "flat" then fill (al, c) end
		ac:set_automation_state (ARDOUR.AutoState[case.mode])

		local track
		for t in Session:new_audio_track (1, 2, nil, 1, "ACE " .. case.name, ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):iter () do
			track = t
		end
		local proc = ARDOUR.LuaAPI.new_plugin (Session, "urn:ardour:a-comp", ARDOUR.PluginType.LV2, "")
		T.fatal (not proc:isnil () and track:add_processor_by_index (proc, 0, nil, true) == 0, "ACE Compressor")
		local plugin = proc:to_plugininsert ():plugin (0)
		T.choose ({ plugin = plugin }, plugin:preset_by_uri (ace.A[1]))
		ac, al = lane (proc, control_index (plugin, "Release"))
		if case.lane == "flat" then fill (al, ace.C[2]) end
		ac:set_automation_state (ARDOUR.AutoState[case.mode])
	end
	for _, mode in ipairs (step_modes) do
		local inst = T.add_lantern ("Steps " .. mode, false)
		local ac, al = lane (inst.proc, control_index (inst.plugin, "filter model"))
		for k, v in ipairs ({ 0.1, 0.35, 0.6, 0.85 }) do
			al:add (Temporal.timepos_t ((k - 1) * rate), v, false, false)
			al:add (Temporal.timepos_t (k * rate - 1), v, false, false)
		end
		ac:set_automation_state (ARDOUR.AutoState[mode])
	end
	T.finish ()
	return
end

-- In the GUI: every step's lines go to gui.log.
T.say = function (text)
	local f = io.open (work .. "/gui.log", "a")
	f:write (text .. "\n")
	f:close ()
end

local f = assert (io.open (work .. "/step"))
local step = f:read ("l")
f:close ()

local function instance (name)
	local route = Session:route_by_name (name)
	T.fatal (not route:isnil (), "track " .. name)
	for i = 0, 3 do
		local proc = route:nth_plugin (i)
		if not proc:isnil () then
			local plugin = proc:to_plugininsert ():plugin (0)
			if plugin:name () == "Lantern" or plugin:name () == "ACE Compressor" then
				return { track = route, proc = proc, plugin = plugin }
			end
		end
	end
	T.fatal (false, "plug-in on " .. name)
end

local compare = T.compare

local function choose (inst, uri)
	return T.choose (inst, inst.plugin:preset_by_uri (uri))
end

-- The automated instances, each with what names its values.
local function automated ()
	local list = {}
	for _, case in ipairs (cases) do
		for _, flavour in ipairs ({ "Lantern", "ACE" }) do
			local inst = instance (flavour .. " " .. case.name)
			inst.case, inst.mode, inst.flavour = case, case.mode, flavour
			local label = flavour == "Lantern" and "cutoff" or "Release"
			inst.index = control_index (inst.plugin, label)
			inst.ac, inst.al = lane (inst.proc, inst.index)
			inst.uris, inst.values, inst.names = {}, {}, {}
			for key, _ in pairs (programs) do
				if flavour == "Lantern" then
					inst.uris[key] = inst.plugin:preset_by_uri (string.format ("VST3-P:%s:%04d", inst.plugin:unique_id (), programs[key])).uri
				else
					inst.uris[key], inst.values[key] = ace[key][1], ace[key][2]
				end
				inst.names[key] = inst.plugin:preset_by_uri (inst.uris[key]).label
			end
			list[#list + 1] = inst
		end
	end
	return list
end

local function name (inst, v)
	for _, key in ipairs ({ "A", "B", "C" }) do
		local want = inst.values[key]
		if want and math.abs (v - want) <= 1e-4 * math.max (1, math.abs (want)) then return key end
	end
	return string.format ("%.6g", v)
end

local function reading (inst)
	return name (inst, inst.ac:get_value ()) .. (inst.al:touching () and " (touching)" or "")
end

lantern_state = lantern_state or {}
local S = lantern_state

if step == "user_a" then
	S.test, S.ref = instance ("Test"), instance ("Reference")
	S.a = S.test.plugin:preset_by_uri (string.format ("VST3-P:%s:%04d", S.test.plugin:unique_id (), 40)).uri
	S.b = S.test.plugin:preset_by_uri (string.format ("VST3-P:%s:%04d", S.test.plugin:unique_id (), 117)).uri
	T.say (string.format ("PROGRAMS %s\t%s", S.test.plugin:preset_by_uri (S.a).label, S.test.plugin:preset_by_uri (S.b).label))
	choose (S.ref, S.a)
	choose (S.test, S.a)
elseif step == "user_save" then
	S.want = T.parameters (S.ref)
	local _, text = compare (S.test, T.parameters (S.test), S.want)
	T.say ("USER before saving: " .. text)
	S.user = S.test.plugin:save_preset ("gui user 40 then 117").uri
	T.fatal (S.user ~= "", "save the user preset")
elseif step == "user_b" then
	choose (S.test, S.b)
elseif step == "user_load" then
	local took = choose (S.test, S.user)
	local differing, text = compare (S.test, T.parameters (S.test), S.want)
	T.say (string.format ("USERPRESET 40 saved, 117 chosen, then the user preset: returned in %.1f ms; read at once: %s", took / 1000, text))
	T.check (differing == 0, "controls read right after loading the user preset hold other values than the saved ones")
	T.save ()
elseif step == "user_later" then
	local differing, text = compare (S.test, T.parameters (S.test), S.want)
	T.say ("USERPRESET two seconds later: " .. text)
	T.check (differing == 0, "controls two seconds after loading the user preset hold other values than the saved ones")
	T.save ("settled")
elseif step == "roll" then
	S.auto = automated ()
	local said = {}
	for _, inst in ipairs (S.auto) do
		if inst.flavour == "Lantern" then
			local programs_inst = instance ("Programs")
			for _, key in ipairs ({ "C", "B", "A" }) do
				choose (programs_inst, inst.uris[key])
				inst.values[key] = ARDOUR.LuaAPI.get_processor_param (programs_inst.proc, inst.index, false)
			end
		end
		-- Nothing has touched the instance since the session opened, which opens a lane saved in
		-- Write in Touch.
		inst.opened = reading (inst)
		inst.ac:set_automation_state (ARDOUR.AutoState[inst.mode])
		if not said[inst.flavour] then
			T.say_presets (inst.flavour, inst.names, inst.values)
			said[inst.flavour] = true
		end
	end
	Session:request_roll (ARDOUR.TransportRequestSource.TRS_UI)
elseif step == "choose" then
	for _, inst in ipairs (S.auto) do
		inst.before = reading (inst)
		inst.at = Session:transport_sample ()
		inst.took = inst.case.choose and choose (inst, inst.uris.B) or nil
		inst.at_once = reading (inst)
	end
elseif step == "rolling" then
	for _, inst in ipairs (S.auto) do
		inst.rolling = reading (inst)
	end
	T.save ("rolling")
elseif step == "stop" then
	Session:request_stop (false, false, ARDOUR.TransportRequestSource.TRS_UI)
elseif step == "stopped" then
	T.fatal (not Session:transport_rolling (), "the transport stopped")
	for _, inst in ipairs (S.auto) do
		local took = inst.took and string.format ("choice returned in %.1f ms", inst.took / 1000) or "no choice"
		T.say (string.format ("AUTOMATION %s %s: as the session opened %s; before %s; %s; at once %s; a second later %s; after the stop %s",
		                      inst.flavour, inst.case.name, inst.opened, inst.before, took, inst.at_once, inst.rolling, reading (inst)))
		T.say (string.format ("LANE %s %s: %s", inst.flavour, inst.case.name,
		                      T.lane_text (events (inst.al), function (v) return name (inst, v) end, inst.at)))
	end
	-- Ardour's preset box shows its own mark (states.py reads it from this snapshot).
	T.save ("stopped")
elseif step == "steps" then
	local list = {}
	for _, mode in ipairs (step_modes) do
		local inst = instance ("Steps " .. mode)
		inst.mode = mode
		inst.index = control_index (inst.plugin, "filter model")
		inst.ac, inst.al = lane (inst.proc, inst.index)
		inst.ac:set_automation_state (ARDOUR.AutoState[mode])
		inst.before = events (inst.al)
		inst.reads, inst.on_step = 0, 0
		list[#list + 1] = inst
	end
	-- Four seconds from the start, every control read twenty times a second as an open generic
	-- view reads them.
	Session:request_locate (0, false, ARDOUR.LocateTransportDisposition.MustRoll, ARDOUR.TransportRequestSource.TRS_UI)
	local start = ARDOUR.LuaAPI.monotonic_time ()
	while (Session:transport_sample () < 4 * rate or not Session:transport_rolling ())
	      and ARDOUR.LuaAPI.monotonic_time () - start < 20000000 do
		for _, inst in ipairs (list) do
			local v = T.parameters (inst)[inst.index]
			inst.reads = inst.reads + 1
			if math.abs (v * 4 - math.floor (v * 4 + 0.5)) < 1e-6 then inst.on_step = inst.on_step + 1 end
		end
		ARDOUR.LuaAPI.usleep (50000)
	end
	Session:request_stop (false, false, ARDOUR.TransportRequestSource.TRS_UI)
	T.run_for (rate / 2)
	for _, inst in ipairs (list) do
		local after = events (inst.al)
		local same = same_events (inst.before, after)
		T.say (string.format ("STEPS %s: filter model read %d times while the lane played between steps, %d of them on a step; its lane %s (%d events, %d before)",
		                      inst.mode, inst.reads, inst.on_step, same and "unchanged" or "changed", #after, #inst.before))
		T.check (same, "automation played back between steps recorded something")
	end
elseif step == "save" then
	T.save ()
elseif step == "reopen" then
	local test, ref = instance ("Test"), instance ("Reference")
	local differing, text = compare (test, T.parameters (test), T.parameters (ref))
	T.say ("REOPEN Test against Reference: " .. text)
	T.check (differing == 0, "controls of the reopened session hold other values than the saved ones")
	T.save ("reopened")
elseif step == "choice" then
	-- One choice a step, alternating over the two instances, the user preset (program 40's values)
	-- among programs; it must read as saved at once.
	if not S.choices then
		local test, ref = instance ("Test"), instance ("Reference")
		local id = test.plugin:unique_id ()
		local function program (k) return string.format ("VST3-P:%s:%04d", id, k) end
		choose (ref, program (40))
		S.choices = { count = 0, slowest = 0, instances = { test, ref }, want = T.parameters (ref),
		              list = { program (117), "VST3-S:" .. id .. ":gui user 40 then 117", program (33), program (92), program (5) } }
	end
	local C = S.choices
	C.count = C.count + 1
	local n = 1 + (C.count - 1) % 2
	local inst = C.instances[n]
	local uri = C.list[1 + math.floor ((C.count - 1) / 2) % #C.list]
	local took = choose (inst, uri)
	local now = T.parameters (inst)
	C.slowest = math.max (C.slowest, took)
	local text = ""
	if uri:sub (1, 6) == "VST3-S" then
		local differing, compared = compare (inst, now, C.want)
		text = "; the user preset read at once: " .. compared
		T.check (differing == 0, "the user preset read at once holds other values than the saved ones")
	end
	T.say (string.format ("CHOICE %d: instance %d took \"%s\" in %.1f ms%s", C.count, n, inst.plugin:preset_by_uri (uri).label, took / 1000, text))
	if C.count % 10 == 0 then
		T.say (string.format ("CHOICES %d over two instances, user presets among them, slowest %.1f ms", C.count, C.slowest / 1000))
	end
else
	T.fatal (false, "unknown step " .. tostring (step))
end
T.say ("STEP " .. step .. " done")
