// The rows of a list of tasks in the task pages, drawn only near the visible part of the page.
import { useCallback } from "react";
import { cx } from "../../../shared/kit/classNames";
import { VirtualList } from "../../../shared/kit/VirtualList";
import type { Task } from "../task";
import { TaskRow } from "../row/TaskRow";
import { editTask } from "./taskPageParts";

export interface TaskListProps {
  tasks: readonly Task[];
  showDate?: boolean;
  todayItem?: boolean;
  className?: string;
}

// A row's height and the gap after it, until a drawn row is measured.
const ROW_PITCH = 58;
const TODAY_ROW_PITCH = 62;

const taskKey = (task: Task) => task.id;

export function TaskList({ tasks, showDate = true, todayItem = false, className }: TaskListProps) {
  // Kept from one drawing of the page to the next: the list draws a row again when its task
  // or this changes, so a change of one task draws only that task's row.
  const renderTask = useCallback(
    (task: Task) => <TaskRow task={task} onEdit={editTask} showDate={showDate} todayItem={todayItem} />,
    [showDate, todayItem],
  );
  return (
    <VirtualList
      className={cx("task-list", className)}
      items={tasks}
      itemKey={taskKey}
      rowPitch={todayItem ? TODAY_ROW_PITCH : ROW_PITCH}
      renderItem={renderTask}
    />
  );
}
