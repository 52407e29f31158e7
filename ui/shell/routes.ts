import type { ComponentType } from 'react';

// Each view takes one property: the active tab's copy of its record (absent for page tabs).
export type RouteView = ComponentType<{ data?: any }>;

// A tab's route names the view the content area shows for it.
export type RouteTable = Record<string, RouteView>;
