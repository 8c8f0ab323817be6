function mpc = droop
% One machine alone with its loads: busbar 1's machine (100 MVA, 1.0 pu) feeds 50 MW + 10 MVAr
% at busbar 2 and 20 MW at busbar 3 over lossless lines of 0.05 pu.
mpc.version = '2';
mpc.baseMVA = 100;
%% bus data
%	bus_i	type	Pd	Qd	Gs	Bs	area	Vm	Va	baseKV	zone	Vmax	Vmin
mpc.bus = [
	1	3	0	0	0	0	1	1	0	11	1	1.1	0.9;
	2	1	50	10	0	0	1	1	0	11	1	1.1	0.9;
	3	1	20	0	0	0	1	1	0	11	1	1.1	0.9;
];
%% generator data
%	bus	Pg	Qg	Qmax	Qmin	Vg	mBase	status	Pmax	Pmin
mpc.gen = [
	1	70	10	300	-300	1	100	1	250	10;
];
%% branch data
%	fbus	tbus	r	x	b	rateA	rateB	rateC	ratio	angle	status	angmin	angmax
mpc.branch = [
	1	2	0	0.05	0	250	250	250	0	0	1	-360	360;
	2	3	0	0.05	0	250	250	250	0	0	1	-360	360;
];
