#pragma once
// The ECS's type names without their definitions, for headers that only pass
// them around (a system's declaration, a pointer to the world).

namespace engine {

struct Entity;
class World;
class System;
class Schedule;
class Commands;
class EntityCommands;
class ChildSpawner;
class CommandQueue;

struct Tick;
struct ComponentTicks;

template <class T>
class Ref;
template <class T>
class Mut;
template <class T>
class Res;
template <class T>
class ResMut;
template <class T>
class Local;
template <class E>
class Trigger;

template <class... Xs>
class Query;
template <class T>
struct With;
template <class T>
struct Without;
template <class T>
struct Added;
template <class T>
struct Changed;
template <class... F>
struct Or;

template <class T>
class Messages;
template <class T>
class MessageReader;
template <class T>
class MessageWriter;

struct Parent;
struct Children;
struct Name;

}  // namespace engine
